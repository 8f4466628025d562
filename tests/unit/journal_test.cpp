// The journal: its format read back value for value, sessions recorded on
// the headless backend and replayed frame by frame, the replay naming the
// frame and the part of the state that went another way, F8's copy and the
// stream, and damaged journals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/config.h"
#include "base/keys.h"
#include "base/messages.h"
#include "mapgen/map_generator.h"
#include "mapgen/map_text.h"
#include "platform/workers.h"
#include "support/journal_session.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// The default pack's data folders in a scratch folder, to be changed.
void copy_default_pack(const fs::path& to) {
    // Recursive copying matters because the object folders are nested (Objekte/Werkstatt/Wait, for
    // one); without that option fs::copy would take only the files lying directly in each folder.
    // The copy lets a test rewrite maps and timings while KW_DATA_DIR stays as it is for the other
    // tests.
    for (const char* folder : {"GUI", "Maps", "Objekte", "Sprites", "Tiles"})
        fs::copy(fs::path(KW_DATA_DIR) / folder, to / folder, fs::copy_options::recursive);
}

// Binary mode keeps every byte, since a newline translation would change a journal's lengths and
// check sums. A file that cannot be opened gives an empty string.
std::string read_whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every kind of value, in random order and with random values, comes back
// from the file as it was written, including long runs of equal clock
// readings, steps backwards, the clock's wrap and frames of unchanged parts.
TEST(JournalFormat, EveryValueReadsBackAsWritten) {
    // A fixed seed, so a failing "value i" turns up again at the same place on the next run.
    std::mt19937 rng(19);
    // Both ends are inclusive, so the largest index has to be passed as count - 1.
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    JournalWriter w;
    std::vector<JournalEvent> start_up, frames;
    // Draws one value, writes it to w and appends the event the reader must give back to the list
    // passed in. Outside frames the draw stops at kind 6, which keeps notes, loads and frame ends
    // out of the start-up part.
    auto add = [&](std::vector<JournalEvent>& to, bool in_frames) {
        JournalEvent e;
        const uint32_t kind = pick(0, in_frames ? 9 : 6);
        // Static, so the clock runs on from the start-up values into the frames. It begins 256
        // below the wrap to 0, which the first steps soon cross.
        static uint32_t clock = 0xFFFFFF00u;
        switch (kind) {
            case 0:
            case 1: {
                const uint32_t r = pick(0, 9);
                const uint32_t runs = r < 5 ? pick(1, 200) : 1;
                // Half of the draws leave the clock alone and repeat it up to 200 times, three in
                // ten step it by 1 to 64, and two in ten add any 32-bit amount. The sum wraps, so
                // adding 0xFFFFFFFF is a step back by 1.
                clock += r < 5 ? 0u : r < 8 ? pick(1, 64) : pick(0, 0xFFFFFFFFu);
                for (uint32_t i = 0; i < runs; ++i) {
                    e.kind = JournalEvent::Kind::clock;
                    e.value = clock;
                    w.clock(clock);
                    to.push_back(e);
                }
                // The run has already pushed its own events; going on to the shared push below
                // would expect one reading more than was written.
                return;
            }
            case 2:
                e.kind = JournalEvent::Kind::mouse;
                e.mouse = {static_cast<int32_t>(pick(0, 1279)), static_cast<int32_t>(pick(0, 1023)), pick(0, 1) == 1,
                           pick(0, 1) == 1};
                // About one mouse value in three goes back to the default state, so plain repeats
                // are mixed in with the jumps.
                if (pick(0, 2) == 0 && !to.empty()) e.mouse = {};
                w.mouse(e.mouse);
                break;
            case 3:
                e.kind = JournalEvent::Kind::keys;
                e.keys.down[pick(0, 255)] = true;
                if (pick(0, 1)) e.keys.down[pick(0, 255)] = true;
                // Two times in three there are no presses, otherwise up to 40. Codes run from -20
                // to 280, beyond both ends of the 256 keys of the down table, so the format may
                // not assume that a press code fits in a byte.
                for (uint32_t i = 0, n = pick(0, 2) ? 0 : pick(0, 40); i < n; ++i)
                    e.keys.add_press({static_cast<int32_t>(pick(0, 300)) - 20, pick(0, 1) == 1});
                w.keys(e.keys);
                break;
            case 4:
                e.kind = JournalEvent::Kind::active;
                e.value = pick(0, 1);
                w.active(e.value != 0);
                break;
            case 5:
                e.kind = JournalEvent::Kind::dpi;
                // The expected value is unsigned for every kind, so a negative dpi is held as its
                // 32-bit pattern: -100 becomes 0xFFFFFF9C and is turned back for the writer.
                e.value = static_cast<uint32_t>(static_cast<int32_t>(pick(0, 400)) - 100);
                w.dpi(static_cast<int32_t>(e.value));
                break;
            case 6:
                e.kind = JournalEvent::Kind::fact;
                e.fact = static_cast<PlatformFact>(pick(0, platform_fact_count - 1));
                e.value = pick(0, 1);
                w.fact(e.fact, e.value != 0);
                break;
            case 7:
                e.kind = JournalEvent::Kind::note;
                // One random byte repeated, the zero byte and the empty string among the possible
                // results, so the length has to come from the file and not from a terminator.
                e.bytes = std::string(pick(0, 40), static_cast<char>(pick(0, 255)));
                w.note(e.bytes);
                break;
            case 8:
                e.kind = JournalEvent::Kind::load;
                e.bytes = std::string(pick(0, 3000), static_cast<char>(pick(0, 255)));
                w.load(e.bytes);
                break;
            default:
                e.kind = JournalEvent::Kind::frame_end;
                // Three parts in four get 7, the value every part of the header's start digest
                // has, so most parts are unchanged from the frame before and a random one usually
                // drops back to 7 in the next.
                for (uint32_t& d : e.digest) d = pick(0, 3) == 0 ? pick(0, 0xFFFFFFFFu) : 7;
                w.frame_end(e.digest);
                break;
        }
        to.push_back(e);
    };
    // Start-up values are written before begin_frames and need no frame end after them.
    for (int i = 0; i < 50; ++i) add(start_up, false);
    JournalHeader header;
    header.threads = 6;
    header.data_files = {{"Objekte\\Data.dat", 120, 0x1234567890ull}, {"Maps\\TestMap.map", 30200, 42}};
    header.start_digest = {7, 7, 7, 7, 7};
    w.begin_frames(header);
    for (int i = 0; i < 5000; ++i) {
        add(frames, true);
        // Roughly one value in 300 is followed by a cut, some 17 in the whole run. It can fall
        // between two values of the same frame, so whatever the reader carries from value to value
        // has to survive a chunk's border.
        if (pick(0, 300) == 0) w.cut_chunk();
    }
    // Closes the last frame; values drawn after the last random frame end would otherwise belong
    // to a frame that never ends.
    JournalEvent last;
    last.kind = JournalEvent::Kind::frame_end;
    w.frame_end(last.digest);
    frames.push_back(last);

    JournalReader r;
    ASSERT_TRUE(r.open(w.session())) << r.error();
    EXPECT_EQ(r.header(), header);
    std::vector<JournalEvent> all = start_up;
    // The reader hands out start-up values and frames through the same next(), in the order they
    // were written, so one list is enough to compare with.
    all.insert(all.end(), frames.begin(), frames.end());
    JournalEvent e;
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE(r.next(e)) << "value " << i << ": " << r.error();
        const JournalEvent& x = all[i];
        // A wrong kind stops the test, because every later value would be compared with the wrong
        // neighbour.
        ASSERT_EQ(e.kind, x.kind) << "value " << i;
        switch (x.kind) {
            case JournalEvent::Kind::mouse:
                EXPECT_EQ(e.mouse.x, x.mouse.x);
                EXPECT_EQ(e.mouse.y, x.mouse.y);
                EXPECT_EQ(e.mouse.left, x.mouse.left);
                EXPECT_EQ(e.mouse.right, x.mouse.right);
                break;
            case JournalEvent::Kind::keys:
                EXPECT_EQ(e.keys.down, x.keys.down) << "value " << i;
                ASSERT_EQ(e.keys.press_count, x.keys.press_count) << "value " << i;
                for (size_t p = 0; p < x.keys.press_count; ++p) {
                    EXPECT_EQ(e.keys.presses[p].code, x.keys.presses[p].code);
                    EXPECT_EQ(e.keys.presses[p].ctrl, x.keys.presses[p].ctrl);
                }
                break;
            // A fact is compared twice over: which fact it is here, then its value in the shared
            // case below.
            case JournalEvent::Kind::fact: EXPECT_EQ(e.fact, x.fact); [[fallthrough]];
            case JournalEvent::Kind::clock:
            case JournalEvent::Kind::active:
            case JournalEvent::Kind::dpi: EXPECT_EQ(e.value, x.value) << "value " << i; break;
            case JournalEvent::Kind::note:
            case JournalEvent::Kind::load: EXPECT_EQ(e.bytes, x.bytes) << "value " << i; break;
            case JournalEvent::Kind::frame_end: EXPECT_EQ(e.digest, x.digest) << "value " << i; break;
            default: break;
        }
    }
    // A false from next() means either the end or damage; the empty error and cut_off() being
    // false show that this is the clean end.
    EXPECT_FALSE(r.next(e));
    EXPECT_EQ(r.error(), "");
    EXPECT_FALSE(r.cut_off());
    EXPECT_EQ(r.frames_read(), w.frames());
}

// Random sessions on random maps and packs (the map's size and cells, the
// animations' timing), with buildings put up and products made: the replay,
// on another number of worker threads, gives every frame's state digest and
// a screenshot every 250 frames as the session had them, painting every
// frame or only those screenshots, with every cache on or off.
TEST(JournalReplay, RandomSessionsReplayFrameByFrame) {
    // Summed over all three sessions and checked after the loop, so a single session may make
    // nothing as long as one of them does.
    size_t objects_made = 0;
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("session " + std::to_string(seed));
        test::ScratchFolder folder;
        copy_default_pack(folder.path());
        std::mt19937 rng(seed);
        const int32_t side = std::uniform_int_distribution<int32_t>(24, 70)(rng);
        const GeneratedMap map = generate_map(side, side, seed);
        folder.write("Maps/TestMap.map",
                     canonical_map_text(side, side, [&](int32_t x, int32_t y) { return map.at(x, y); }));
        // Each timing file gets its own number from 15 to 400. The order in which a folder is
        // walked is not fixed, so which file gets which number can vary between systems; recording
        // and replay agree because both read this same folder.
        for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "Objekte"))
            if (entry.path().filename() == "TimePerFrame.dat")
                folder.write(fs::relative(entry.path(), folder.path()).string(),
                             test::le32(std::uniform_int_distribution<int32_t>(15, 400)(rng)));
        const std::string root = folder.path().string();

        // The second argument starts the clock 5977, 6954 or 7931 below the largest 32-bit value
        // for seeds 1, 2 and 3, close to its wrap.
        auto rec = test::JournalGame::recording(root, 0xFFFFFFFFu - 5000u - seed * 977u);
        test::RandomPlayer player(rec->backend, *rec->game, seed * 31u);
        std::vector<uint64_t> shots;
        const size_t objects_at_start = rec->game->objects.size();
        const int frames = 1500;
        for (int f = 1; f <= frames; ++f) {
            player.next_frame();
            ASSERT_NO_THROW(run_frame(*rec->game)) << "frame " << f;
            if (f % 250 == 0) shots.push_back(test::screen_digest(*rec->platform));
        }
        objects_made += rec->game->objects.size() - objects_at_start;
        rec->recorder().flush();
        const std::string journal = rec->recorder().writer().session();

        set_worker_threads(static_cast<int32_t>(seed * 3 - 2));  // 1, 4, 7
        auto play = test::JournalGame::playing(root, journal);
        ASSERT_NE(play, nullptr);
        // Checked before any frame runs, so a start-up that came out differently is not blamed on
        // frame 1.
        ASSERT_EQ(play->journal.differing_frame, -1) << play->journal.difference;
        // Unwatched, the frames between the screenshots are not painted,
        // and every rule must come out the same all the same.
        play->journal.draw_only_when_seen = seed != 1;
        // Seed 1 paints every frame with the caches on, seed 2 only the screenshots with them off,
        // seed 3 only the screenshots with them on.
        play->platform->set_caches(seed != 2);
        for (int f = 1; f <= frames; ++f) {
            // Set before run_frame because it speaks of the frame about to run; the frames picked
            // must be the ones the recording took its screenshots at.
            play->journal.draw_next_frame = f % 250 == 0;
            ASSERT_NO_THROW(run_frame(*play->game)) << "frame " << f;
            ASSERT_EQ(play->journal.differing_frame, -1) << play->journal.difference;
            if (f % 250 == 0) {
                // Frame 250 is shots[0] and frame 1500 is shots[5].
                EXPECT_EQ(test::screen_digest(*play->platform), shots[static_cast<size_t>(f / 250 - 1)]) << "frame " << f;
            }
        }
        EXPECT_EQ(play->game->objects.size(), rec->game->objects.size());
        // Put back before the next seed is recorded, so that no recording runs with the thread
        // count of the replay before it.
        set_worker_threads(0);
    }
    EXPECT_GT(objects_made, 0u) << "no building finished and nothing was produced: the sessions prove little";
}

// A replayed game changed behind the journal's back is caught at the end
// of that frame, naming the part of the state that differs.
TEST(JournalReplay, AReplayThatGoesAnotherWayNamesTheFrameAndThePart) {
    // Sixty frames are recorded but only 31 replayed, so the journal still has values left when
    // the difference has to show.
    auto rec = test::JournalGame::recording(KW_DATA_DIR, 1000);
    rec->backend.mouse = {640, 512, false, false};
    for (int f = 0; f < 60; ++f) {
        rec->backend.clock += 10;
        run_frame(*rec->game);
    }
    const std::string journal = rec->recorder().writer().session();

    struct Case {
        const char* part;
        std::function<void(Game&)> change;
    };
    // Each change touches a single part of the state. differing_parts is compared whole, so a
    // change that also reached a second part would fail the case as well. The grid entry turns 0
    // into 1 or 1 into 0, which makes it a change whatever the map has at (3, 3).
    const Case cases[] = {
        {"objects", [](Game& g) { g.objects.tail->object.FrameStart += 1; }},
        {"queues", [](Game& g) { g.objects.head->object.BuildTime[5] = 9; }},
        {"grid", [](Game& g) { g.map_grid.set_blocked(3, 3, 1 - g.map_grid.blocked(3, 3)); }},
        {"camera", [](Game& g) { g.camera.camera_y += 2.0f; }},
        {"selection", [](Game& g) { g.commands.target_tile_x += 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        auto play = test::JournalGame::playing(KW_DATA_DIR, journal);
        ASSERT_NE(play, nullptr);
        // The thirty clean frames show that the replay agrees without the change, so the
        // difference at 31 comes from the change alone. Every case starts a replay of its own, as
        // the change spoils it for the next.
        for (int f = 1; f <= 30; ++f) run_frame(*play->game);
        ASSERT_EQ(play->journal.differing_frame, -1) << play->journal.difference;
        c.change(*play->game);
        run_frame(*play->game);
        EXPECT_EQ(play->journal.differing_frame, 31);
        EXPECT_EQ(play->journal.differing_parts, c.part);
    }
}

// F8 writes the session so far beside the program through the safe writer
// and says so on the status line; the copy and the stream KW_JOURNAL names
// replay, the note included.
TEST(JournalCopy, F8WritesTheSessionSoFarAndTheStreamHoldsItToo) {
    test::ScratchFolder folder;
    copy_default_pack(folder.path());
    const std::string root = folder.path().string();
    const std::string stream = (folder.path() / "stream.kwj").string();

    // Put together by hand because stream_to has to come before start(): the stream must hold the
    // start-up values too.
    auto rec = std::make_unique<test::JournalGame>();
    rec->backend.clock = 500;
    auto recorder = std::make_unique<JournalRecorder>(rec->backend);
    recorder->stream_to(stream);
    // The plain pointer has to be taken before the next line moves the recorder into the seam;
    // after the move, recorder.get() would be null. The seam owns the recorder from then on.
    rec->journal.recorder = recorder.get();
    rec->seam = std::move(recorder);
    rec->start(root);
    for (int f = 1; f <= 300; ++f) {
        rec->backend.clock += 7;
        // The key is down for two frames running, which is one press and must give one copy.
        rec->backend.keys.down[key_f8] = f == 200 || f == 201;
        run_frame(*rec->game);
    }
    std::vector<fs::path> copies;
    // The stream lies in the same folder with the same extension, so only names that start with
    // "Journal-" count as copies.
    for (const auto& e : fs::directory_iterator(folder.path()))
        if (e.path().extension() == ".kwj" && e.path().filename().string().rfind("Journal-", 0) == 0) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u) << "one press, one copy";
    EXPECT_EQ(rec->game->panel.notice, msg::journal_written(copies[0].filename().string()));

    int64_t frames = 0;
    std::string error;
    ASSERT_TRUE(check_journal(read_whole(copies[0]), frames, error)) << error;
    // The press is seen during frame 200, before that frame's end is written, so the last whole
    // frame in the copy is 199.
    EXPECT_EQ(frames, 199) << "the copy holds the frames before the press";

    // The stream, once the program ends, holds every frame.
    EXPECT_THROW(rec->seam->end_program(0), ProgramEnded);
    const std::string streamed = read_whole(stream);
    // The stream and the session kept in memory must match byte for byte, not just replay alike.
    EXPECT_EQ(streamed, rec->recorder().writer().session());
    auto play = test::JournalGame::playing(root, streamed);
    ASSERT_NE(play, nullptr);
    for (int f = 1; f <= 300; ++f) run_frame(*play->game);
    EXPECT_EQ(play->journal.differing_frame, -1) << play->journal.difference;
    // The notice holds the copy's file name, and the replay must come to the very same text.
    EXPECT_EQ(play->game->panel.notice, rec->game->panel.notice);

    // A session past the memory kept for copies is not written half.
    JournalWriter small(64);
    JournalHeader header;
    small.begin_frames(header);
    // Every frame gets its own chunk, so the session soon outgrows the 64 bytes given to the
    // writer. From then on session() gives nothing at all, since a journal without its beginning
    // or middle could not be replayed.
    for (int f = 0; f < 100; ++f) {
        small.clock(static_cast<uint32_t>(f * 10));
        small.frame_end({static_cast<uint32_t>(f)});
        small.cut_chunk();
    }
    EXPECT_FALSE(small.kept_whole());
    EXPECT_EQ(small.session(), "");
}

// A file loaded during the session is replayed from the journal's copy.
TEST(JournalReplay, AFileLoadedDuringTheSessionComesFromTheJournal) {
    auto rec = test::JournalGame::recording(KW_DATA_DIR, 1000);
    // While recording, the call hands back what it was given and notes it in the journal; a file
    // that was not there is noted as well.
    EXPECT_EQ(journal_session_file(*rec->game, std::string("saved bytes")), "saved bytes");
    EXPECT_EQ(journal_session_file(*rec->game, std::nullopt), std::nullopt);
    rec->backend.clock += 10;
    run_frame(*rec->game);
    auto play = test::JournalGame::playing(KW_DATA_DIR, rec->recorder().writer().session());
    ASSERT_NE(play, nullptr);
    // The replay answers in the order of the recorded calls and ignores its argument: the first
    // call gets the recorded bytes, the second the recorded absence although a file is there now.
    // Swapping these two lines would break the test.
    EXPECT_EQ(journal_session_file(*play->game, std::string("other bytes on this disk")), "saved bytes");
    EXPECT_EQ(journal_session_file(*play->game, std::string("there now")), std::nullopt);
    run_frame(*play->game);
    EXPECT_EQ(play->journal.differing_frame, -1) << play->journal.difference;
}

// A game saved in an earlier session and loaded with F9 while recording
// replays from the journal's copy of the save, after the file is gone.
TEST(JournalReplay, AGameLoadedWithF9ReplaysWithoutItsFile) {
    test::ScratchFolder folder;
    copy_default_pack(folder.path());
    const std::string root = folder.path().string();
    // Runs n frames of 15 ms each with the key held throughout; key 0 stands for no key. The right
    // button is down in the first frame only, so it is one click.
    auto frames = [](test::JournalGame& g, int n, int32_t key, bool right) {
        for (int f = 0; f < n; ++f) {
            g.backend.keys.down[static_cast<size_t>(key)] = key != 0;
            g.backend.mouse = {700, 500, false, right && f == 0};
            g.backend.clock += 15;
            run_frame(*g.game);
        }
        // Released without running a frame, so the next call begins with the key up.
        g.backend.keys.down[static_cast<size_t>(key)] = false;
    };
    {
        // This game is gone at the end of the block; the save file is all that passes from it to
        // the recorded session.
        auto earlier = test::JournalGame::recording(root, 1000);
        frames(*earlier, 5, 0, true);       // the selected unit sent off
        frames(*earlier, 1, key_f5, false);  // saved mid-walk
        ASSERT_EQ(earlier->game->panel.notice, "Spiel gespeichert");
    }
    auto rec = test::JournalGame::recording(root, 5000);
    frames(*rec, 10, 0, false);
    frames(*rec, 1, key_f9, false);
    ASSERT_EQ(rec->game->panel.notice, "Spiel geladen");
    frames(*rec, 20, 0, false);
    rec->recorder().flush();
    const std::string journal = rec->recorder().writer().session();
    // remove() is true only if the file was there, so this shows both that the save existed and
    // that the replay cannot read it.
    ASSERT_TRUE(fs::remove(folder.path() / save_file_name));

    auto play = test::JournalGame::playing(root, journal);
    ASSERT_NE(play, nullptr);
    // 10 + 1 + 20 recorded frames, with the load in frame 11.
    for (int f = 0; f < 31; ++f) {
        run_frame(*play->game);
        ASSERT_EQ(play->journal.differing_frame, -1) << play->journal.difference;
    }
    EXPECT_EQ(play->game->panel.notice, "Spiel geladen");
}

// A journal of a short session, and where its sections begin.
struct Sample {
    std::string bytes;
    // The header begins at 8, after four bytes of magic and four of version; the other two offsets
    // are worked out from the chunks' lengths.
    size_t header_at = 8, start_up_at = 0, frames_at = 0;
    int64_t frames = 0;
};

// Recorded once at first use and shared by the tests. The damage functions take their string by
// value, so the sample itself stays whole.
const Sample& sample() {
    static const Sample s = [] {
        auto rec = test::JournalGame::recording(KW_DATA_DIR, 1000);
        for (int f = 0; f < 300; ++f) {
            rec->backend.clock += 10;
            rec->backend.mouse.x = f * 3;
            // Flushed before frames 100, 200 and 300 run. The damage table needs the frames spread
            // over several parts, so that damage at the end leaves earlier frames to count.
            if (f % 100 == 99) rec->recorder().flush();
            run_frame(*rec->game);
        }
        Sample out;
        out.bytes = rec->recorder().writer().session();
        // A chunk has an 8-byte head that starts with its content length, lowest byte first: a
        // length of 100 at offset 8 ends at 116. The step through uint8_t matters because char may
        // be signed, and a byte of 0x80 or more would then fill the higher bits with ones.
        auto chunk_end = [&](size_t at) {
            uint32_t n = 0;
            for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(out.bytes[at + i])) << (8 * i);
            return at + 8 + n;
        };
        out.start_up_at = chunk_end(out.header_at);
        out.frames_at = chunk_end(out.start_up_at);
        out.frames = 300;
        return out;
    }();
    return s;
}

// Damaged journals give a reason, never a crash: cut at every section,
// flipped bytes in each, another version. A journal cut inside its frames
// is one the program ended while writing: its whole frames still count.
TEST(JournalDamage, EachDamageIsReportedOrTheWholeFramesKept) {
    const Sample& s = sample();
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        const char* error;  // empty: readable
        int64_t frames;     // -1: some, fewer than all
    };
    auto cut = [](size_t n) { return [n](std::string b) { return b.substr(0, n); }; };
    // Flipping one bit changes the byte whatever it held, so no case can leave the journal as it
    // was.
    auto flip = [](size_t at) {
        return [at](std::string b) {
            b[at] = static_cast<char>(b[at] ^ 0x20);
            return b;
        };
    };
    auto put_u32 = [](size_t at, uint32_t v) {
        return [at, v](std::string b) {
            for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
            return b;
        };
    };
    // A cut and a flip at the same place differ: a cut inside the frames is readable and keeps the
    // whole frames before it, while a flipped byte there is an error. The offsets + 9 and + 30 lie
    // past the 8-byte head, in the content the check sum covers. Writing at frames_at itself
    // replaces the first frame chunk's length, here with 2 to the power of 31.
    const Case cases[] = {
        {"empty", cut(0), "not a journal", 0},
        {"magic only", cut(4), "not a journal", 0},
        {"version only", cut(8), "cut short in its header", 0},
        {"inside the header", cut(s.header_at + 12), "cut short in its header", 0},
        {"header only", cut(s.start_up_at), "cut short before its first frame", 0},
        {"inside start-up", cut(s.start_up_at + 10), "cut short before its first frame", 0},
        {"start-up only", cut(s.frames_at), "", 0},
        {"inside the first frames", cut(s.frames_at + 20), "", 0},
        {"inside the last frames", cut(s.bytes.size() - 3), "", -1},
        {"whole", cut(s.bytes.size()), "", s.frames},
        {"flipped magic", flip(1), "not a journal", 0},
        {"another version", put_u32(4, 2), "a journal of version 2; this program reads version 1", 0},
        {"flipped header byte", flip(s.header_at + 9), "check sum", 0},
        {"flipped start-up byte", flip(s.start_up_at + 9), "check sum", 0},
        {"flipped frame byte", flip(s.frames_at + 30), "check sum", 0},
        {"flipped last byte", flip(s.bytes.size() - 1), "check sum", -1},
        {"a part claiming 2 GB", put_u32(s.frames_at, 0x80000000u), "claims", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row expects -2, so a count that check_journal left unset shows up in every row that
        // looks at it.
        int64_t frames = -2;
        std::string error;
        const bool ok = check_journal(c.damage(s.bytes), frames, error);
        if (*c.error == '\0') {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        // For an error row with 0 frames the count is not compared; the rows with -1 are checked
        // below whether the journal was readable or not.
        if (c.frames >= 0 && *c.error == '\0') {
            EXPECT_EQ(frames, c.frames);
        }
        if (c.frames < 0) {
            EXPECT_GT(frames, 0);
            EXPECT_LT(frames, s.frames);
        }
    }
}

// A journal made with other data is refused before start-up, naming the
// first data file that differs or is missing.
TEST(JournalDamage, OtherDataFilesAreNamed) {
    test::ScratchFolder folder;
    copy_default_pack(folder.path());
    const fs::path journal = folder.path() / "j.kwj";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened to play.
    std::ofstream(journal, std::ios::binary) << sample().bytes;
    const std::string root = folder.path().string();
    int64_t frames = 0;
    std::string error;
    JournalReader reader;
    // The sample was recorded from KW_DATA_DIR and is accepted in the scratch folder, so the data
    // files count by their names within the pack and their contents, not by where the pack lies.
    ASSERT_TRUE(open_journal_to_play(FileSystem(root), journal.string(), reader, frames, error)) << error;
    EXPECT_EQ(frames, sample().frames);

    folder.write("Objekte/Werkstatt/Wait/TimePerFrame.dat", test::le32(321));
    JournalReader other;
    EXPECT_FALSE(open_journal_to_play(FileSystem(root), journal.string(), other, frames, error));
    // The name appears with backslashes although the file was written with slashes; the whole
    // message is compared, so the form of the path is part of what is tested.
    EXPECT_EQ(error, "the journal was made with other data files: Objekte\\Werkstatt\\Wait\\TimePerFrame.dat differs");

    fs::remove(folder.path() / "Maps" / "TestMap.map");
    fs::remove(folder.path() / "Objekte" / "Werkstatt" / "Wait" / "TimePerFrame.dat");
    JournalReader missing;
    EXPECT_FALSE(open_journal_to_play(FileSystem(root), journal.string(), missing, frames, error));
    // A missing file is reported with the same word as a changed one.
    EXPECT_NE(error.find("differs"), std::string::npos) << error;

    EXPECT_FALSE(open_journal_to_play(FileSystem(root), (folder.path() / "none.kwj").string(), missing, frames, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

}  // namespace
}  // namespace kw
