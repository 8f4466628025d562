/*
 * Converts the binary object kinds file to editable TOML text and such text back to bytes. Both
 * directions meet in Layout, whose optional fields can describe a file that ends in the middle of
 * an entry. Bytes are read in file order into a Layout and then printed; reading them has no error
 * path, because whatever forms no whole value is kept as the rest. Text is first scanned for
 * misplaced characters, then parsed, then checked field by field into a Layout, and only then
 * written as bytes. A refusal on the way carries its line number and ends up in the result's error
 * string.
 */
#include "pack/kinds_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "platform/text_encoding.h"

namespace kwpack {

namespace {

// ---- the file's layout: every value as the loader meets it -------------------------------

enum class LineEnd { cr_lf, lf, cr, nul, none };
// Both tables are indexed by the LineEnd value, so their order must follow the enum. The names are
// also the words the text uses in name_end and folder_end.
constexpr const char* line_end_names[] = {"CR LF", "LF", "CR", "NUL", "none"};
// The NUL entry gives its length explicitly: built from the bare literal, the view would stop at
// the NUL and be empty, and LayoutReader::line would not step past the byte.
constexpr std::string_view line_end_bytes[] = {"\r\n", "\n", "\r", std::string_view("\0", 1), ""};

// An empty text with an end is a real, empty line; a missing line is an empty optional<Line> in
// Entry.
struct Line {
    std::string text;  // Windows-1252
    LineEnd end = LineEnd::cr_lf;
};

struct Item {
    int32_t kind = 0;
    std::optional<int32_t> build_time;  // none for -1, or where the file ends
};

// A kind entry; the fields after the first missing one are missing too (the
// file ends there).
struct Entry {
    std::optional<Line> name, folder;
    std::optional<int32_t> flags, speed, colour, m;
    std::vector<Item> items;
};

// n is the count as stored, kept apart from kinds.size() because the file may announce more kinds
// than it holds. Without n there are no kinds, and all the file's bytes are in rest.
struct Layout {
    std::optional<int32_t> n;
    std::vector<Entry> kinds;
    std::string rest;  // bytes after the last whole value
};

// An item of this kind closes the option list and is stored as four bytes only, with no build time
// behind it.
constexpr int32_t option_end = -1;

// Reads the bytes in the order of the loader's first pass: a value the file
// has no room for ends the layout, and what is left over is the rest.
class LayoutReader {
public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit LayoutReader(const std::string& bytes) : b_(bytes) {}
    std::optional<int32_t> int32() {
        // With fewer than four bytes left the position stays put, so the one to three bytes of a
        // number cut short come out through rest().
        if (at_ + 4 > b_.size()) return std::nullopt;
        uint32_t v = 0;
        // Little-endian. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended
        // over the higher bits. Bytes 2C 01 00 00 give 0x2C + 0x01 * 256 = 300.
        for (size_t i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(b_[at_ + i])} << (8 * i);
        at_ += 4;
        return static_cast<int32_t>(v);
    }
    std::optional<Line> line() {
        if (at_ >= b_.size()) return std::nullopt;
        Line l;
        // Scans to the first CR, LF or NUL. The end found is recorded so that layout_bytes can
        // write the same one again; a line that runs into the end of the file gets LineEnd::none,
        // and every later read then finds nothing.
        size_t end = at_;
        while (end < b_.size() && b_[end] != '\r' && b_[end] != '\n' && b_[end] != '\0') ++end;
        l.text = b_.substr(at_, end - at_);
        if (end == b_.size()) l.end = LineEnd::none;
        else if (b_[end] == '\n') l.end = LineEnd::lf;
        else if (b_[end] == '\0') l.end = LineEnd::nul;
        else l.end = end + 1 < b_.size() && b_[end + 1] == '\n' ? LineEnd::cr_lf : LineEnd::cr;
        // Steps over the end as well: two bytes for CR LF, one for LF, CR or NUL, none at the end
        // of the file.
        at_ = end + line_end_bytes[static_cast<int>(l.end)].size();
        return l;
    }
    std::string rest() const { return b_.substr(at_); }

private:
    const std::string& b_;
    size_t at_ = 0;
};

// Returns false as soon as a value is missing. The fields read up to then stay in e, and the
// short-circuit keeps later fields from being read, so the filled fields are always an unbroken
// run from the front.
bool read_entry(LayoutReader& r, Entry& e) {
    if (!(e.name = r.line()) || !(e.folder = r.line()) || !(e.flags = r.int32()) || !(e.speed = r.int32()) ||
        !(e.colour = r.int32()) || !(e.m = r.int32()))
        return false;
    // A negative M gives no items. A huge one does no harm, since nothing is reserved for it and
    // the first failed read ends the loop.
    for (int32_t i = 0; i < *e.m; ++i) {
        const auto kind = r.int32();
        if (!kind) return false;
        // The item is stored before its build time is read, so an item cut off between the two
        // numbers keeps its kind.
        e.items.push_back({*kind, std::nullopt});
        if (*kind == option_end) break;
        if (!(e.items.back().build_time = r.int32())) return false;
    }
    return true;
}

// Splits the whole file into values. It cannot fail: a short or even empty input just gives a
// shorter layout, with the bytes that were not used in rest.
Layout read_layout(const std::string& bytes) {
    LayoutReader r(bytes);
    Layout l;
    l.n = r.int32();
    // N is not checked against the file size. Each entry needs at least one byte for its name, so
    // the loop stops at the end of the data whatever N says.
    for (int32_t i = 0; l.n && i < *l.n; ++i) {
        l.kinds.emplace_back();
        if (!read_entry(r, l.kinds.back())) {
            // A kind of which not even the name is there is no kind of the text.
            if (!l.kinds.back().name) l.kinds.pop_back();
            break;
        }
    }
    l.rest = r.rest();
    return l;
}

// Shifts an unsigned copy so that negative numbers give their two's complement bytes: -1 becomes
// FF FF FF FF.
void put_le32(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The reverse of read_layout: the same order, with missing values written as nothing. It does not
// look for gaps; a value present after a missing one would slide forward into the wrong place,
// which is what EndTracker prevents for layouts built from text.
std::string layout_bytes(const Layout& l) {
    std::string out;
    auto line = [&](const std::optional<Line>& x) {
        if (!x) return;
        out += x->text;
        out += line_end_bytes[static_cast<int>(x->end)];
    };
    auto number = [&](const std::optional<int32_t>& v) {
        if (v) put_le32(out, *v);
    };
    number(l.n);
    for (const Entry& e : l.kinds) {
        line(e.name);
        line(e.folder);
        for (const auto* v : {&e.flags, &e.speed, &e.colour, &e.m}) number(*v);
        for (const Item& item : e.items) {
            put_le32(out, item.kind);
            // Writes nothing for the end item, whose build time is never set.
            number(item.build_time);
        }
    }
    return out + l.rest;
}

// ---- writing the text -------------------------------------------------------------------

// A TOML basic string of Windows-1252 text: every control character and the
// five unassigned bytes (kept as their C1 code points) escaped.
std::string quoted(const std::string& cp1252) {
    std::string out = "\"";
    for (unsigned char c : cp1252) {
        // The tests for control characters use the code point rather than the byte, because most
        // bytes from 0x80 to 0x9F are printable in Windows-1252. Byte 0x80 is the euro sign,
        // U+20AC, and is written as UTF-8, not escaped.
        const uint32_t cp = kw::cp1252_code_point(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) {
            // Code points that get here are at most 0x9F, so the escape is six characters and a
            // NUL, which fits.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(cp));
            out += esc;
        } else {
            kw::append_utf8(out, cp);
        }
    }
    return out + "\"";
}

std::string hex_bytes(const std::string& bytes) {
    std::string out;
    char two[4];
    // Must be unsigned char: a negative char would be widened to int and printed as eight hex
    // digits instead of two.
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, out.empty() ? "%02X" : " %02X", c);
        out += two;
    }
    return out;
}

// Each line is a TOML comment, so the parser skips this head when the text is read back.
const char* const text_head =
    "# Objekte\\Data.dat, the object kinds, as text. `kachelwerk-pack text-to-kinds DIR`\n"
    "# writes it back into the kinds file; `kachelwerk-pack check DIR` checks the pack.\n"
    "# Text is UTF-8 here and Windows-1252 in the kinds file.\n"
    "#\n"
    "# Each [[kind]] is one kind, in file order; kind 0 is the kind of the three start units.\n"
    "#   name            shown on the panel\n"
    "#   folder          the kind's folder inside Objekte\\, ending with a backslash\n"
    "#   flags           1: has a Wait set; 8: has a Walk set (9: both)\n"
    "#   speed           pixels per second; 0 makes the kind a building\n"
    "#   minimap_colour  0x00BBGGRR\n"
    "#   options         the M option items: { kind = index, build_time = seconds }, the kind\n"
    "#                   index counting kinds from 0 (an index beyond the last kind means\n"
    "#                   the last one), or { kind = -1 } as the last item, ending the list\n"
    "# Seen only in files not written the usual way:\n"
    "#   name_end, folder_end  the line's end, where it is not CR LF: \"LF\", \"CR\", \"NUL\",\n"
    "#                   or \"none\" where the file ends with the line\n"
    "#   option_count    M, where the file ends before its items\n"
    "#   count           (at the top) N, where the file ends before its kinds\n"
    "#   rest            (at the top) bytes after the last whole value, in hex: never read,\n"
    "#                   or the low bytes of a last number cut short\n";

// Writes the _end key only for an unusual end; read_kind takes a missing one as CR LF, so the two
// defaults have to stay the same.
void put_line_field(std::string& out, const char* key, const std::optional<Line>& l) {
    if (!l) return;
    out += std::string(key) + " = " + quoted(l->text) + "\n";
    if (l->end != LineEnd::cr_lf)
        out += std::string(key) + "_end = \"" + line_end_names[static_cast<int>(l->end)] + "\"\n";
}

// The trailing comment that names the kind an option item points to. An index past the end is
// clamped to the last kind, as text_head describes: with 3 kinds, index 9 shows the name of kind
// 2. It is only a help to the reader and is not read back.
std::string kind_name_comment(const Layout& l, int32_t index) {
    if (index < 0 || l.kinds.empty()) return "";
    const size_t i = std::min<size_t>(static_cast<size_t>(index), l.kinds.size() - 1);
    const Entry& e = l.kinds[i];
    std::string name = e.name ? kw::cp1252_to_utf8(e.name->text) : std::string();
    // TOML forbids control characters other than tab in comments, so a name containing one would
    // make the written text unparsable.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return name.empty() ? "" : "  # " + name;
}

}  // namespace

std::string kinds_to_text(const std::string& bytes) {
    const Layout l = read_layout(bytes);
    std::string out = text_head;
    char buf[64];
    out += "\n";
    // count is written only where it differs from the number of kinds found. It and rest must come
    // before the first [[kind]], since in TOML a key after a table header belongs to that table.
    if (!l.n || *l.n != static_cast<int32_t>(l.kinds.size())) {
        out += l.n ? "count = " + std::to_string(*l.n) + "\n" : "count = \"none\"  # the file ends before N\n";
    }
    if (!l.rest.empty()) out += "rest = \"" + hex_bytes(l.rest) + "\"\n";
    for (size_t k = 0; k < l.kinds.size(); ++k) {
        const Entry& e = l.kinds[k];
        out += "\n[[kind]]  # kind " + std::to_string(k) + "\n";
        put_line_field(out, "name", e.name);
        put_line_field(out, "folder", e.folder);
        if (e.flags) out += "flags = " + std::to_string(*e.flags) + "\n";
        if (e.speed) out += "speed = " + std::to_string(*e.speed) + "\n";
        if (e.colour) {
            // Printed through uint32_t, so a colour with the top bit set shows as 0x80000000 or
            // more; to_int32 accepts that form for bit fields.
            std::snprintf(buf, sizeof buf, "minimap_colour = 0x%08X\n", static_cast<uint32_t>(*e.colour));
            out += buf;
        }
        // The file ended before M, so neither option_count nor options is written, and read_kind
        // takes their absence as the end of the file.
        if (!e.m) continue;
        // M where it is not the number of items: the file ends before them,
        // or M is negative.
        if (e.items.size() != static_cast<size_t>(std::max(*e.m, 0)) || *e.m < 0)
            out += "option_count = " + std::to_string(*e.m) + "\n";
        // Reached for M = 0, for a negative M, and where the file ends right after M. In the last
        // two cases the option_count line above keeps the real M.
        if (e.items.empty()) {
            out += "options = []\n";
            continue;
        }
        out += "options = [\n";
        for (const Item& item : e.items) {
            if (item.kind == option_end) {
                out += "  { kind = -1 },  # end of the list\n";
            } else if (item.build_time) {
                out += "  { kind = " + std::to_string(item.kind) + ", build_time = " + std::to_string(*item.build_time) +
                       " }," + kind_name_comment(l, item.kind) + "\n";
            } else {
                out += "  { kind = " + std::to_string(item.kind) + " },  # the file ends before its build time\n";
            }
        }
        out += "]\n";
    }
    return out;
}

// ---- reading the text -------------------------------------------------------------------

namespace {

// Thrown by the functions that turn parsed TOML into a Layout, and caught in text_to_kinds.
struct Refused {
    int64_t line;
    std::string reason;
};

int64_t line_of(const toml::node& n) { return static_cast<int64_t>(n.source().begin.line); }

// The Windows-1252 byte of every code point that has one.
std::optional<uint8_t> cp1252_byte(uint32_t cp) {
    // Built once, on the first call, from the same cp1252_code_point that quoted uses, so each
    // byte written as text finds its way back.
    static const auto table = [] {
        std::array<std::pair<uint32_t, uint8_t>, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = {kw::cp1252_code_point(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
        return t;
    }();
    for (const auto& [code, byte] : table)
        if (code == cp) return byte;
    return std::nullopt;
}

// A line field's UTF-8 text as Windows-1252.
std::string to_cp1252(const std::string& utf8, const toml::node& where) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte alone, as the parser has already checked the UTF-8.
        // For E2 82 AC: length 3, 0x02, then 0x82, then 0x20AC, which is byte 0x80.
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < len && i + static_cast<size_t>(k) < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(len);
        // One of these inside the text would end the line early in the kinds file, and the loader
        // would read all later fields from the wrong place.
        if (cp == '\r' || cp == '\n' || cp == 0)
            throw Refused{line_of(where), "a line holds no CR, LF or NUL (they end it)"};
        const auto byte = cp1252_byte(cp);
        if (!byte) {
            std::string ch;
            kw::append_utf8(ch, cp);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            throw Refused{line_of(where), std::string("'") + ch + "' (" + code + ") has no Windows-1252 byte"};
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

// An integer field: int32, or for bit fields (flags, colours) also the
// unsigned form 0x80000000..0xFFFFFFFF.
int32_t to_int32(const toml::node& n, const char* field, bool bits) {
    const auto* v = n.as_integer();
    if (!v) throw Refused{line_of(n), std::string(field) + " is a whole number"};
    const int64_t x = v->get();
    // The limit needs 64 bits: for bit fields it is 4294967295, which int32_t cannot hold.
    const int64_t top = bits ? int64_t{0xFFFFFFFF} : int64_t{INT32_MAX};
    if (x < INT32_MIN || x > top)
        throw Refused{line_of(n), std::string(field) + " " + std::to_string(x) + " does not fit in 32 bits"};
    // Keeps the low 32 bits, so 0xFFFFFFFF and -1 both give -1 and the same four bytes in the
    // file.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
}

LineEnd to_line_end(const toml::node& n) {
    // The match is exact, including case and the blank in "CR LF"; the index found is the enum
    // value.
    if (const auto* s = n.as_string())
        for (int e = 0; e < 5; ++e)
            if (s->get() == line_end_names[e]) return static_cast<LineEnd>(e);
    throw Refused{line_of(n), "a line end is \"CR LF\", \"LF\", \"CR\", \"NUL\" or \"none\""};
}

std::string from_hex(const toml::node& n) {
    const auto* s = n.as_string();
    if (!s) throw Refused{line_of(n), "rest is a string of hex bytes"};
    std::string out;
    // The high half of the byte being read, or -1 between bytes. Blanks are skipped only between
    // bytes: "0A 00" and "0A00" give the same two bytes, while "0 A" is refused.
    int digit = -1;
    for (char c : s->get()) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (c == ' ' && digit < 0) continue;
        if (v < 0) throw Refused{line_of(n), "rest holds only hex bytes (\"0A 00\")"};
        if (digit < 0) {
            digit = v;
        } else {
            out += static_cast<char>(digit * 16 + v);
            digit = -1;
        }
    }
    if (digit >= 0) throw Refused{line_of(n), "rest ends in half a byte"};
    return out;
}

// Tells a field that follows a missing one: the file ends at the first
// missing field, so nothing of the file may come after it.
struct EndTracker {
    // Names the first missing field and is never cleared. One tracker runs through all kinds, so a
    // folder missing in kind 1 also refuses a kind 2.
    std::optional<std::string> ended_at;
    void present(const toml::node& n, const std::string& what) {
        if (ended_at) throw Refused{line_of(n), what + " follows " + *ended_at + ", where the file ends"};
    }
    void missing(const std::string& what) {
        if (!ended_at) ended_at = what;
    }
};

Item read_item(const toml::node& n, int64_t index, int64_t count, EndTracker& end, const std::string& kind) {
    const auto* t = n.as_table();
    if (!t) throw Refused{line_of(n), "an option item is { kind = index, build_time = seconds } or { kind = -1 }"};
    // Unknown keys are refused rather than ignored, since a misspelt build_time would otherwise
    // pass for a file that ends there.
    for (auto&& [key, v] : *t)
        if (key.str() != "kind" && key.str() != "build_time")
            throw Refused{line_of(v), "unknown field '" + std::string(key.str()) + "' in an option item (kind, build_time)"};
    const toml::node* kind_node = t->get("kind");
    if (!kind_node) throw Refused{line_of(n), "an option item names its kind"};
    const std::string what = kind + ", option item " + std::to_string(index + 1);
    // Checked before the value is used, so an item listed after the end of the file is reported as
    // such.
    end.present(*kind_node, what);
    Item item{to_int32(*kind_node, "kind", false), std::nullopt};
    if (item.kind < option_end) throw Refused{line_of(*kind_node), "a kind index is 0 or more, or -1 to end the list"};
    const toml::node* time = t->get("build_time");
    if (item.kind == option_end) {
        if (time) throw Refused{line_of(*time), "the end item -1 has no build time"};
        if (index != count - 1)
            throw Refused{line_of(*kind_node), "-1 ends the list only as the last of its " + std::to_string(count) + " items"};
        return item;
    }
    if (!time) {
        // Allowed only at the very end: whatever field or item comes next is refused by present().
        end.missing(what + "'s build time");
        return item;
    }
    item.build_time = to_int32(*time, "build_time", false);
    return item;
}

// Takes the fields in file order, not in the order they stand in the text, because the tracker's
// idea of "follows" is the order of the bytes. The keys of a [[kind]] can therefore be written in
// any order.
Entry read_kind(const toml::table& t, size_t k, EndTracker& end) {
    static const char* const known[] = {"name",  "name_end",       "folder",       "folder_end", "flags",
                                        "speed", "minimap_colour", "option_count", "options"};
    for (auto&& [key, v] : t) {
        bool ok = false;
        for (const char* f : known) ok |= key.str() == f;
        if (!ok)
            throw Refused{line_of(v), "unknown field '" + std::string(key.str()) +
                                          "' (a kind has name, folder, flags, speed, minimap_colour, options)"};
    }
    const std::string kind = "kind " + std::to_string(k);
    Entry e;
    auto line_field = [&](const char* key, std::optional<Line>& out) {
        const toml::node* n = t.get(key);
        const toml::node* end_node = t.get(std::string(key) + "_end");
        if (!n) {
            if (end_node) throw Refused{line_of(*end_node), std::string(key) + "_end without " + key};
            end.missing(kind + "'s " + key);
            return;
        }
        end.present(*n, kind + "'s " + key);
        const auto* s = n->as_string();
        if (!s) throw Refused{line_of(*n), std::string(key) + " is a string"};
        out = Line{to_cp1252(s->get(), *n), end_node ? to_line_end(*end_node) : LineEnd::cr_lf};
        // A line without an end can only be the last thing in the file, so the tracker is told
        // here although the field itself is present.
        if (out->end == LineEnd::none) end.missing("the " + std::string(key) + " that ends the file");
    };
    auto int_field = [&](const char* key, std::optional<int32_t>& out, bool bits) {
        const toml::node* n = t.get(key);
        if (!n) return end.missing(kind + "'s " + key);
        end.present(*n, kind + "'s " + key);
        out = to_int32(*n, key, bits);
    };
    line_field("name", e.name);
    // read_layout drops an entry without a name, so such an entry has no meaning in the text
    // either.
    if (!e.name) throw Refused{line_of(t), kind + " has no name"};
    line_field("folder", e.folder);
    int_field("flags", e.flags, true);
    int_field("speed", e.speed, false);
    int_field("minimap_colour", e.colour, true);

    const toml::node* options = t.get("options");
    const toml::node* count = t.get("option_count");
    // Without a list, an option_count alone still gives M. If it is positive the file ends before
    // the items; with 0 or a negative number the kind is complete and another may follow.
    if (!options) {
        if (count) {
            end.present(*count, kind + "'s option_count");
            e.m = to_int32(*count, "option_count", false);
            if (*e.m > 0) end.missing(kind + "'s option items");
        } else {
            end.missing(kind + "'s options");
        }
        return e;
    }
    end.present(*options, kind + "'s options");
    const auto* items = options->as_array();
    if (!items) throw Refused{line_of(*options), "options is a list: [ { kind = 2, build_time = 5 }, { kind = -1 } ]"};
    const int64_t listed = static_cast<int64_t>(items->size());
    int64_t m = listed;
    if (count) {
        // A count above the number listed is allowed and means the file ends early: option_count =
        // 3 with one item listed writes M = 3 and that item only.
        m = to_int32(*count, "option_count", false);
        // A negative M has no items; the loader reads none.
        if ((m >= 0 && m < listed) || (m < 0 && listed > 0))
            throw Refused{line_of(*count), "option_count " + std::to_string(m) + " is less than the " +
                                               std::to_string(listed) + " items listed"};
    }
    e.m = static_cast<int32_t>(m);
    for (int64_t i = 0; i < listed; ++i) {
        e.items.push_back(read_item(*items->get(static_cast<size_t>(i)), i, m, end, kind));
        if (e.items.back().kind == option_end) break;
    }
    // Items the file ends before; but after a -1 the loader reads no more items.
    if (m > listed && (e.items.empty() || e.items.back().kind != option_end)) end.missing(kind + "'s later option items");
    return e;
}

Layout read_text_layout(const toml::table& top) {
    Layout l;
    for (auto&& [key, v] : top)
        if (key.str() != "kind" && key.str() != "count" && key.str() != "rest")
            throw Refused{line_of(v), "unknown field '" + std::string(key.str()) + "' (the top holds [[kind]] tables, count, rest)"};
    const toml::node* kinds = top.get("kind");
    const auto* list = kinds ? kinds->as_array() : nullptr;
    if (kinds && (!list || !list->is_array_of_tables()))
        throw Refused{line_of(*kinds), "kind is a list of [[kind]] tables"};
    EndTracker end;
    if (list)
        for (size_t k = 0; k < list->size(); ++k) l.kinds.push_back(read_kind(*list->get(k)->as_table(), k, end));
    const int64_t listed = static_cast<int64_t>(l.kinds.size());
    // N follows from the kinds listed, so adding or removing a [[kind]] needs no other edit; a
    // count in the text replaces it and may only be equal or larger.
    l.n = static_cast<int32_t>(listed);
    if (const toml::node* count = top.get("count")) {
        if (const auto* s = count->as_string(); s && s->get() == "none") {
            if (listed > 0) throw Refused{line_of(*count), "count \"none\" (the file ends before N) leaves no room for kinds"};
            // With N gone, layout_bytes writes nothing but rest.
            l.n.reset();
        } else {
            l.n = to_int32(*count, "count", false);
            if (*l.n < listed)
                throw Refused{line_of(*count), "count " + std::to_string(*l.n) + " is less than the " +
                                                   std::to_string(listed) + " kinds listed"};
        }
    }
    if (l.n && *l.n <= 0) throw Refused{kinds ? line_of(*kinds) : 1, "a kinds file needs at least one kind"};
    if (const toml::node* rest = top.get("rest")) l.rest = from_hex(*rest);
    return l;
}

// The TOML library this tool reads with takes some characters beyond ASCII
// for whitespace wrongly (its test reaches code it holds unreachable, with
// undefined results) wherever it asks whether a character is whitespace:
// between tokens, in quoted keys and after a line-ending backslash in a
// multi-line string. TOML allows such characters only in strings and
// comments, and this file's keys are all ASCII, so a text that has one
// anywhere else is refused here, with its line, before the library sees it.
struct Refusal {
    int64_t line;
    std::string reason;
};

// A small scanner that knows just enough TOML to tell strings, comments, keys and table headers
// apart. It does not validate: malformed text is passed over and left for the parser to report.
std::optional<Refusal> character_beyond_ascii_out_of_place(std::string_view t) {
    const auto high = [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; };
    int64_t line = 1;
    size_t i = t.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark, which the library skips
    // line_start holds while only blanks have been seen on the line; in_header holds inside the
    // brackets of a [table] or [[table]] line.
    bool line_start = true, in_header = false;
    int64_t depth = 0;  // of the brackets and braces open
    // The next character after spaces and tabs from j on.
    const auto next_token = [&](size_t j) {
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
        return j < t.size() ? t[j] : '\0';
    };
    while (i < t.size()) {
        const char ch = t[i];
        if (ch == '\n') {
            ++line;
            line_start = true;
            in_header = false;
            ++i;
            continue;
        }
        // Stops in front of the line feed, so that the branch above counts the line.
        if (ch == '#') {
            while (i < t.size() && t[i] != '\n') ++i;
            continue;
        }
        if (ch == '"' || ch == '\'') {
            const bool basic = ch == '"';
            // An empty string "" is not taken for a multi-line one, because all three quotes must
            // be there.
            const bool multi = t.substr(i, 3) == (basic ? "\"\"\"" : "'''");
            const std::string_view close = multi ? t.substr(i, 3) : t.substr(i, 1);
            const int64_t opened = line;
            bool beyond = false;
            size_t j = i + close.size();
            for (; j < t.size() && t.substr(j, close.size()) != close; ++j) {
                if (t[j] == '\n') {
                    if (!multi) break;  // the library reports the open string
                    ++line;
                }
                beyond = beyond || high(t[j]);
                if (!basic || t[j] != '\\') continue;
                // An escape; with only blanks to the line's end it joins the
                // next non-blank character, which the library tests as whitespace.
                size_t k = j + 1;
                while (multi && k < t.size() && (t[k] == ' ' || t[k] == '\t' || t[k] == '\r')) ++k;
                if (multi && k < t.size() && t[k] == '\n') {
                    for (; k < t.size() && (t[k] == ' ' || t[k] == '\t' || t[k] == '\r' || t[k] == '\n'); ++k)
                        line += t[k] == '\n';
                    if (k < t.size() && high(t[k]))
                        return Refusal{line, "a character beyond ASCII right after a line-ending backslash"};
                    // The loop's ++j then lands on k, the first character after the joined lines,
                    // which is tested like any other and may be the closing quotes.
                    j = k - 1;
                } else if (j + 1 < t.size() && t[j + 1] != '\n') {
                    ++j;
                }
            }
            const bool closed = j < t.size() && t.substr(j, close.size()) == close;
            // An unclosed string leaves i at the line feed or the end of the text, and scanning
            // goes on from there.
            i = closed ? j + close.size() : j;
            // A multi-line string may end in one or two quotes of its own.
            for (int32_t extra = 0; multi && closed && extra < 2 && i < t.size() && t[i] == ch; ++extra) ++i;
            // A quoted string is a key if an equals sign or a dot follows, or if it stands in a
            // header. So name = "Küche" passes, while "Küche" = 1 and ["Küche"] are refused.
            const char after = next_token(i);
            if (beyond && (in_header || after == '=' || after == '.'))
                return Refusal{opened, "a key holds characters beyond ASCII"};
            line_start = false;
            continue;
        }
        if (high(ch)) return Refusal{line, "a character beyond ASCII outside a string or a comment"};
        // The depth test keeps a nested array that starts on its own line inside a list from being
        // taken for a header.
        if (ch == '[' && line_start && depth == 0) in_header = true;
        if (ch == '[' || ch == '{') ++depth;
        // Only the bracket that brings the depth back to 0 ends the header: [[kind]] goes 1, 2, 1,
        // 0. A stray closing bracket leaves the depth at 0.
        if ((ch == ']' || ch == '}') && depth > 0 && --depth == 0) in_header = false;
        if (ch != ' ' && ch != '\t' && ch != '\r') line_start = false;
        ++i;
    }
    return std::nullopt;
}

}  // namespace

// The scan has to run before toml::parse. Its refusals, the parser's errors and the Refused
// exceptions all come out in the same "line N: reason" form.
KindsFromText text_to_kinds(const std::string& text) {
    KindsFromText out;
    if (const std::optional<Refusal> r = character_beyond_ascii_out_of_place(text)) {
        out.error = "line " + std::to_string(r->line) + ": " + r->reason;
        return out;
    }
    try {
        const toml::table top = toml::parse(text);
        // ok is set only after the bytes are complete; an exception from either call leaves both
        // untouched.
        out.bytes = layout_bytes(read_text_layout(top));
        out.ok = true;
    } catch (const toml::parse_error& e) {
        out.error = "line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    } catch (const Refused& r) {
        out.error = "line " + std::to_string(r.line) + ": " + r.reason;
    }
    return out;
}

}  // namespace kwpack
