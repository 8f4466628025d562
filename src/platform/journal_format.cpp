/*
 * Packs the values an engine reads into a journal and unpacks them again. Clock, mouse, keys and
 * frame digests are written as changes from the last ones, so writer and reader each keep those
 * and must update them alike, in the same order. The writer gathers events, closes start-up with
 * begin_frames, which makes the head, and lets cut_chunk take only what the latest frame_end has
 * closed. The reader's open checks magic, version, header and start-up part; next then decodes one
 * event at a time and fetches another chunk when one is used up.
 */
#include "platform/journal_format.h"

#include <algorithm>
#include <cstring>

namespace kw {

namespace {

constexpr char journal_magic[4] = {'K', 'W', 'J', 'N'};
constexpr size_t chunk_head_bytes = 8;
constexpr size_t max_data_file_notes = 100000;

// Tags. 0x00-0x3F: a run of 1..64 clock readings equal to the last one;
// 0x40-0x7F: one reading 1..64 ms after the last one; 0xA0-0xBF: a frame's
// end, the low five bits telling which parts of its digest changed.
enum Tag : uint8_t {
    tag_clock_any = 0x80,  // zigzag step from the last reading
    tag_clock_run = 0x81,  // a run of equal readings: its length
    tag_mouse_same = 0x82,
    tag_mouse = 0x83,  // what changed, then the changes
    tag_keys_same = 0x84,
    tag_keys = 0x85,  // how many keys went up or down, then their codes
    tag_inactive = 0x86,
    tag_active = 0x87,
    tag_dpi = 0x88,
    tag_timer_period = 0x89,
    tag_fact = 0x8A,  // which fact, then yes or no
    tag_note = 0x8B,
    tag_load = 0x8C,
    tag_frame_end = 0xA0,
};
// The longest run or step that fits a tag's six low bits, stored less one.
constexpr uint8_t short_run = 64;

// Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02.
void put_varint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
// Folds the sign into the lowest bit so that small steps either way stay short as a varint: 0, -1,
// 1, -2 become 0, 1, 2, 3, and -64 to 63 fit one byte.
uint32_t zigzag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
int32_t unzigzag(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1u))); }
// Lowest byte first whatever the machine's own order, as read_u32 and Cursor::u32 expect.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The check sum covers the payload alone, so the reader has to test the size by itself before it
// uses it.
void put_chunk(std::string& out, std::string_view payload) {
    put_u32(out, static_cast<uint32_t>(payload.size()));
    put_u32(out, crc32_of(payload));
    out.append(payload);
}

// Reads from a payload; every read checks that the bytes are there.
struct Cursor {
    std::string_view bytes;
    size_t at = 0;
    // Goes false at the first failed read and is not set back, so several reads can be made and
    // checked once at the end.
    bool ok = true;

    bool more() const { return at < bytes.size(); }
    uint8_t byte() {
        if (at >= bytes.size()) return ok = false, 0;
        return static_cast<uint8_t>(bytes[at++]);
    }
    // Refuses a value wider than max_bits. For 32 bits five bytes are allowed and the fifth, at
    // shift 28, could reach bit 34, so what lies past bit 31 is tested; a fifth byte that still
    // announces another is refused too.
    uint64_t varint(int max_bits) {
        uint64_t v = 0;
        for (int shift = 0; shift < max_bits; shift += 7) {
            const uint8_t b = byte();
            if (!ok) return 0;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                if (max_bits < 64 && (v >> max_bits) != 0) ok = false;
                return v;
            }
        }
        ok = false;
        return 0;
    }
    uint32_t varint32() { return static_cast<uint32_t>(varint(32)); }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
        return v;
    }
    std::string_view text(size_t max) {
        const uint64_t n = varint(64);
        // Compared with the bytes left, not by adding n to at, which a huge n would overflow.
        if (!ok || n > max || n > bytes.size() - at) {
            ok = false;
            return {};
        }
        std::string_view s = bytes.substr(at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        return s;
    }
};

uint32_t read_u32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

// JournalReader::open reads these fields in this same order; a change here needs one there and a
// new journal_version.
std::string header_payload(const JournalHeader& h) {
    std::string out;
    put_varint(out, h.threads);
    put_varint(out, h.data_files.size());
    for (const FileReadNote& f : h.data_files) {
        put_varint(out, f.path.size());
        out.append(f.path);
        put_varint(out, f.size);
        put_u64(out, f.digest);
    }
    for (uint32_t d : h.start_digest) put_u32(out, d);
    return out;
}

}  // namespace

// CRC-32 with the reflected polynomial, eight bits at a time through a table made on the first
// call. Nothing in gives 0, as the two inversions cancel.
uint32_t crc32_of(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

const char* journal_event_name(JournalEvent::Kind kind) {
    switch (kind) {
        case JournalEvent::Kind::clock: return "a clock reading";
        case JournalEvent::Kind::mouse: return "a mouse snapshot";
        case JournalEvent::Kind::keys: return "a keyboard snapshot";
        case JournalEvent::Kind::active: return "the focus";
        case JournalEvent::Kind::dpi: return "the display's dots per inch";
        case JournalEvent::Kind::timer_period: return "the timer period";
        case JournalEvent::Kind::fact: return "a screen fact";
        case JournalEvent::Kind::note: return "a note";
        case JournalEvent::Kind::load: return "a loaded file";
        case JournalEvent::Kind::frame_end: return "the end of a frame";
    }
    return "?";
}

// --- writing

void JournalWriter::end_clock_run() {
    // Equal clock readings are only counted until something else is written, so each other event
    // has to call this first or the order is lost. Three readings become the byte 0x02, 64 become
    // 0x3F, and 100 become 0x81 0x64.
    while (clock_run_ > 0) {
        if (clock_run_ > short_run) {
            events_.push_back(static_cast<char>(tag_clock_run));
            put_varint(events_, clock_run_);
            clock_run_ = 0;
        } else {
            events_.push_back(static_cast<char>(clock_run_ - 1));
            clock_run_ = 0;
        }
    }
}

void JournalWriter::clock(uint32_t reading) {
    if (reading == last_clock_) {
        ++clock_run_;
        return;
    }
    end_clock_run();
    // Unsigned, so it also holds when the clock wraps or runs back. 16 ms later is the byte 0x4F;
    // 5 ms earlier is 0x80 and zigzag(-5), which is 9.
    const uint32_t step = reading - last_clock_;
    if (step >= 1 && step <= short_run) {
        events_.push_back(static_cast<char>(0x40 + step - 1));
    } else {
        events_.push_back(static_cast<char>(tag_clock_any));
        put_varint(events_, zigzag(static_cast<int32_t>(step)));
    }
    last_clock_ = reading;
}

void JournalWriter::mouse(const MouseSnapshot& m) {
    end_clock_run();
    const MouseSnapshot& l = last_mouse_;
    if (m.x == l.x && m.y == l.y && m.left == l.left && m.right == l.right) {
        events_.push_back(static_cast<char>(tag_mouse_same));
        return;
    }
    events_.push_back(static_cast<char>(tag_mouse));
    // The low two bits say that a coordinate changed and a step follows; the next two are the
    // buttons as they are now. With x from 100 to 103, y unchanged and only the left button held,
    // the event is 0x83 0x05 0x06.
    const uint8_t flags = (m.x != l.x ? 1 : 0) | (m.y != l.y ? 2 : 0) | (m.left ? 4 : 0) | (m.right ? 8 : 0);
    events_.push_back(static_cast<char>(flags));
    if (m.x != l.x) put_varint(events_, zigzag(static_cast<int32_t>(static_cast<uint32_t>(m.x) - static_cast<uint32_t>(l.x))));
    if (m.y != l.y) put_varint(events_, zigzag(static_cast<int32_t>(static_cast<uint32_t>(m.y) - static_cast<uint32_t>(l.y))));
    last_mouse_ = m;
}

void JournalWriter::keys(const KeyboardSnapshot& k) {
    end_clock_run();
    std::string changed;
    for (size_t i = 0; i < k.down.size(); ++i)
        if (k.down[i] != last_keys_.down[i]) changed.push_back(static_cast<char>(i));
    const size_t presses = std::min(k.press_count, KeyboardSnapshot::max_presses);
    if (changed.empty() && presses == 0) {
        events_.push_back(static_cast<char>(tag_keys_same));
        return;
    }
    events_.push_back(static_cast<char>(tag_keys));
    put_varint(events_, changed.size());
    events_.append(changed);
    put_varint(events_, presses);
    // Ctrl goes in the lowest bit below the zigzag code: key 30 with Ctrl is 60, then 121. That
    // makes 33 bits at most, the width the reader allows.
    for (size_t i = 0; i < presses; ++i)
        put_varint(events_, static_cast<uint64_t>(zigzag(k.presses[i].code)) << 1 | (k.presses[i].ctrl ? 1 : 0));
    // Presses belong to one snapshot; only the held keys carry over to the next.
    last_keys_.down = k.down;
}

void JournalWriter::active(bool yes) {
    end_clock_run();
    events_.push_back(static_cast<char>(yes ? tag_active : tag_inactive));
}

void JournalWriter::dpi(int32_t dpi) {
    end_clock_run();
    events_.push_back(static_cast<char>(tag_dpi));
    put_varint(events_, zigzag(dpi));
}

void JournalWriter::timer_period(uint32_t period) {
    end_clock_run();
    events_.push_back(static_cast<char>(tag_timer_period));
    put_varint(events_, period);
}

void JournalWriter::fact(PlatformFact fact, bool yes) {
    end_clock_run();
    events_.push_back(static_cast<char>(tag_fact));
    events_.push_back(static_cast<char>(fact));
    events_.push_back(static_cast<char>(yes ? 1 : 0));
}

void JournalWriter::note(std::string_view text) {
    end_clock_run();
    // The reader refuses a longer note, so it is cut here.
    text = text.substr(0, max_journal_note);
    events_.push_back(static_cast<char>(tag_note));
    put_varint(events_, text.size());
    events_.append(text);
}

void JournalWriter::load(std::string_view bytes) {
    end_clock_run();
    events_.push_back(static_cast<char>(tag_load));
    put_varint(events_, bytes.size());
    events_.append(bytes);
}

void JournalWriter::frame_end(const FrameDigest& digest) {
    end_clock_run();
    // Only the parts that changed are written. If parts 0 and 2 differ from the last digest, mask
    // is 5, the tag 0xA5, and two 32-bit values follow.
    uint8_t mask = 0;
    for (size_t i = 0; i < journal_digest_parts; ++i)
        if (digest[i] != last_digest_[i]) mask = static_cast<uint8_t>(mask | (1u << i));
    events_.push_back(static_cast<char>(tag_frame_end | mask));
    for (size_t i = 0; i < journal_digest_parts; ++i)
        if (mask & (1u << i)) put_u32(events_, digest[i]);
    last_digest_ = digest;
    // Everything up to here is whole frames; cut_chunk and session take no more than this.
    whole_frames_ = events_.size();
    ++frames_;
}

void JournalWriter::begin_frames(const JournalHeader& header) {
    if (frames_begun()) return;
    end_clock_run();
    head_.assign(journal_magic, sizeof journal_magic);
    put_u32(head_, journal_version);
    put_chunk(head_, header_payload(header));
    // What was recorded so far is start-up and gets a chunk of its own even when empty, because
    // the reader's open expects one.
    put_chunk(head_, events_);
    events_.clear();
    whole_frames_ = 0;
    // The first frame's changes are counted from the header's digest, as in the reader.
    last_digest_ = header.start_digest;
    if (head_.size() > keep_cap_) kept_whole_ = false;
}

std::string JournalWriter::cut_chunk() {
    if (!frames_begun() || whole_frames_ == 0) return {};
    std::string chunk;
    put_chunk(chunk, std::string_view(events_).substr(0, whole_frames_));
    events_.erase(0, whole_frames_);
    whole_frames_ = 0;
    cut_bytes_ += chunk.size();
    // Once the cap would be passed the kept copy is thrown away and stays empty, since a session
    // with a gap could not be decoded: later steps count from values in the lost part. The chunk
    // still goes to the caller.
    if (kept_whole_ && head_.size() + kept_.size() + chunk.size() <= keep_cap_) {
        kept_ += chunk;
    } else {
        kept_whole_ = false;
        std::string().swap(kept_);
    }
    return chunk;
}

std::string JournalWriter::session() const {
    if (!frames_begun() || !kept_whole_) return {};
    std::string out = head_ + kept_;
    // Frames not yet cut are added as one more chunk, without taking them from events_; a begun
    // frame is left out.
    if (whole_frames_ > 0) put_chunk(out, std::string_view(events_).substr(0, whole_frames_));
    return out;
}

// --- reading

bool JournalReader::fail(const std::string& why) {
    // The first reason is kept; later ones may only follow from it. Answering false lets callers
    // return it directly.
    if (error_.empty()) error_ = why;
    ended_ = true;
    return false;
}

// The chunk at next_chunk_at_. cut: the file ends inside it.
bool JournalReader::read_chunk(std::string_view& payload, bool& cut) {
    cut = false;
    const size_t at = next_chunk_at_;
    // Does not go below zero: next_chunk_at_ starts at 8 in a file at least that long and moves
    // only past chunks that fit.
    if (bytes_.size() - at < chunk_head_bytes) {
        cut = true;
        return false;
    }
    const uint32_t size = read_u32(bytes_, at);
    const uint32_t crc = read_u32(bytes_, at + 4);
    // Tested before the cut, so that a wild size counts as damage and not as a file that ends
    // early.
    if (size > max_journal_chunk) return fail("damaged: a part at byte " + std::to_string(at) + " claims " + std::to_string(size) + " bytes");
    if (bytes_.size() - at - chunk_head_bytes < size) {
        cut = true;
        return false;
    }
    // A view into bytes_, which must stay unchanged while the chunk is in use.
    payload = std::string_view(bytes_).substr(at + chunk_head_bytes, size);
    if (crc32_of(payload) != crc) return fail("damaged: the part at byte " + std::to_string(at) + " does not match its check sum");
    chunk_start_ = at + chunk_head_bytes;
    next_chunk_at_ = at + chunk_head_bytes + size;
    return true;
}

bool JournalReader::open(std::string bytes) {
    bytes_ = std::move(bytes);
    if (bytes_.size() < 8 || std::memcmp(bytes_.data(), journal_magic, 4) != 0) return fail("not a journal");
    const uint32_t version = read_u32(bytes_, 4);
    if (version != journal_version)
        return fail("a journal of version " + std::to_string(version) + "; this program reads version " +
                    std::to_string(journal_version));
    next_chunk_at_ = 8;
    std::string_view payload;
    bool cut = false;
    if (!read_chunk(payload, cut)) return cut ? fail("cut short in its header") : false;
    Cursor c{payload};
    header_.threads = c.varint32();
    const uint64_t files = c.varint(64);
    // The count comes from the file, so it is limited before the loop, which also stops at the
    // first read that fails.
    if (!c.ok || files > max_data_file_notes) return fail("damaged: its header's list of data files");
    for (uint64_t i = 0; i < files && c.ok; ++i) {
        FileReadNote f;
        f.path = std::string(c.text(max_journal_path));
        f.size = c.varint(64);
        f.digest = c.u64();
        header_.data_files.push_back(std::move(f));
    }
    for (uint32_t& d : header_.start_digest) d = c.u32();
    if (!c.ok || c.more()) return fail("damaged: its header");
    last_digest_ = header_.start_digest;
    if (!read_chunk(chunk_, cut)) return cut ? fail("cut short before its first frame") : false;
    at_ = 0;
    return true;
}

bool JournalReader::next_chunk() {
    bool cut = false;
    std::string_view payload;
    // Ending exactly after a chunk is the normal end. A cut chunk sets cut_off_ but no error, so a
    // session that stopped suddenly plays up to its last whole chunk; damage sets error_.
    if (next_chunk_at_ == bytes_.size()) {
        ended_ = true;
        return false;
    }
    if (!read_chunk(payload, cut)) {
        if (cut) cut_off_ = true;
        ended_ = true;
        return false;
    }
    if (payload.empty()) return fail("damaged: an empty part at byte " + std::to_string(chunk_start_ - chunk_head_bytes));
    chunk_ = payload;
    at_ = 0;
    in_start_up_ = false;
    return true;
}

bool JournalReader::next(JournalEvent& e) {
    if (ended_) return false;
    // The rest of a run is given out before anything more is decoded: byte 0x02 gives one reading
    // from decode and two from here.
    if (clock_run_ > 0) {
        --clock_run_;
        e.kind = JournalEvent::Kind::clock;
        e.value = last_clock_;
        return true;
    }
    while (at_ >= chunk_.size()) {
        // A frame chunk ends with a frame's end; start-up's may end anywhere.
        if (!next_chunk()) return false;
    }
    return decode(e);
}

bool JournalReader::decode(JournalEvent& e) {
    // Reads on a copy of the position; at_ moves only after the whole event has been read.
    Cursor c{chunk_, at_};
    const size_t where = chunk_start_ + at_;
    const uint8_t tag = c.byte();
    auto damaged = [&] { return fail("damaged: a value at byte " + std::to_string(where) + " cannot be read"); };
    e.bytes.clear();
    if (tag < 0x40) {
        clock_run_ = tag;  // this reading and tag more
        e.kind = JournalEvent::Kind::clock;
        e.value = last_clock_;
    } else if (tag < 0x80) {
        last_clock_ += static_cast<uint32_t>(tag - 0x40 + 1);
        e.kind = JournalEvent::Kind::clock;
        e.value = last_clock_;
    } else if (tag >= tag_frame_end && tag < tag_frame_end + 0x20) {
        // 0xA0 has its low five bits clear, so the tag serves as the mask itself; parts not named
        // keep their last value.
        for (size_t i = 0; i < journal_digest_parts; ++i)
            if (tag & (1u << i)) last_digest_[i] = c.u32();
        if (!c.ok) return damaged();
        e.kind = JournalEvent::Kind::frame_end;
        e.digest = last_digest_;
        if (in_start_up_) return fail("damaged: a frame's end among start-up's values");
        ++frames_;
    } else {
        switch (tag) {
            case tag_clock_any: {
                const uint32_t z = c.varint32();
                if (!c.ok) return damaged();
                last_clock_ += static_cast<uint32_t>(unzigzag(z));
                e.kind = JournalEvent::Kind::clock;
                e.value = last_clock_;
                break;
            }
            case tag_clock_run: {
                const uint32_t n = c.varint32();
                // A run of 0 would make n - 1 wrap to 4294967295 readings.
                if (!c.ok || n == 0) return damaged();
                clock_run_ = n - 1;
                e.kind = JournalEvent::Kind::clock;
                e.value = last_clock_;
                break;
            }
            case tag_mouse_same:
                e.kind = JournalEvent::Kind::mouse;
                e.mouse = last_mouse_;
                break;
            case tag_mouse: {
                const uint8_t flags = c.byte();
                if (flags > 15) return damaged();
                // Changed on a copy, so a failed read leaves last_mouse_ as it was.
                MouseSnapshot m = last_mouse_;
                if (flags & 1) m.x = static_cast<int32_t>(static_cast<uint32_t>(m.x) + static_cast<uint32_t>(unzigzag(c.varint32())));
                if (flags & 2) m.y = static_cast<int32_t>(static_cast<uint32_t>(m.y) + static_cast<uint32_t>(unzigzag(c.varint32())));
                m.left = (flags & 4) != 0;
                m.right = (flags & 8) != 0;
                if (!c.ok) return damaged();
                last_mouse_ = m;
                e.kind = JournalEvent::Kind::mouse;
                e.mouse = m;
                break;
            }
            case tag_keys_same:
                e.kind = JournalEvent::Kind::keys;
                e.keys = KeyboardSnapshot{};
                e.keys.down = last_keys_.down;
                break;
            case tag_keys: {
                const uint64_t n = c.varint(64);
                if (!c.ok || n > 256) return damaged();
                KeyboardSnapshot k;
                k.down = last_keys_.down;
                for (uint64_t i = 0; i < n; ++i) {
                    const uint8_t code = c.byte();
                    k.down[code] = !k.down[code];
                }
                const uint64_t presses = c.varint(64);
                // No change and no press is written as tag_keys_same, so an empty event here is
                // damage.
                if (!c.ok || presses > KeyboardSnapshot::max_presses || (n == 0 && presses == 0)) return damaged();
                for (uint64_t i = 0; i < presses; ++i) {
                    // Undoes the writer's packing: 121 is 60 and a set lowest bit, so key 30 with
                    // Ctrl.
                    const uint64_t p = c.varint(33);
                    k.add_press({unzigzag(static_cast<uint32_t>(p >> 1)), (p & 1) != 0});
                }
                if (!c.ok) return damaged();
                last_keys_.down = k.down;
                e.kind = JournalEvent::Kind::keys;
                e.keys = k;
                break;
            }
            case tag_inactive:
            case tag_active:
                e.kind = JournalEvent::Kind::active;
                e.value = tag == tag_active ? 1 : 0;
                break;
            case tag_dpi:
                e.kind = JournalEvent::Kind::dpi;
                e.value = static_cast<uint32_t>(unzigzag(c.varint32()));
                if (!c.ok) return damaged();
                break;
            case tag_timer_period:
                e.kind = JournalEvent::Kind::timer_period;
                e.value = c.varint32();
                if (!c.ok) return damaged();
                break;
            case tag_fact: {
                const uint8_t fact = c.byte();
                const uint8_t yes = c.byte();
                // Checked before the cast, so a number from platform_fact_count on never becomes a
                // PlatformFact.
                if (!c.ok || fact >= platform_fact_count || yes > 1) return damaged();
                e.kind = JournalEvent::Kind::fact;
                e.fact = static_cast<PlatformFact>(fact);
                e.value = yes;
                break;
            }
            case tag_note:
            case tag_load: {
                const std::string_view s = c.text(tag == tag_note ? max_journal_note : max_journal_load);
                if (!c.ok) return damaged();
                e.kind = tag == tag_note ? JournalEvent::Kind::note : JournalEvent::Kind::load;
                e.bytes = std::string(s);
                break;
            }
            default: return damaged();
        }
    }
    at_ = c.at;
    // A frame chunk holds whole frames: it ends with a frame's end.
    if (!in_start_up_ && at_ >= chunk_.size() && e.kind != JournalEvent::Kind::frame_end)
        return fail("damaged: the part at byte " + std::to_string(chunk_start_ - chunk_head_bytes) + " ends inside a frame");
    return true;
}

// Reads the journal to its end and keeps nothing but the frame count, which is set even when
// damage stops it. One cut short after start-up still passes, as that sets no error.
bool check_journal(const std::string& bytes, int64_t& frames, std::string& error) {
    JournalReader r;
    frames = 0;
    if (!r.open(bytes)) {
        error = r.error();
        return false;
    }
    JournalEvent e;
    while (r.next(e)) r.skip_clock_run();
    frames = r.frames_read();
    error = r.error();
    return error.empty();
}

}  // namespace kw
