/*
 * Checks that a start-up which cannot go on ends with status 1 and a single message. Each test
 * points a headless game at an empty scratch folder, lets a setup callback switch off backend
 * devices, runs start-up and reads what the backend recorded.
 */
#include <gtest/gtest.h>

#include "frame/start_up.h"
#include "support/test_game.h"

namespace kw {
namespace {

// Runs start-up on the headless backend and answers the exit status it ended with.
template <class Setup>
int start_up_status(test::HeadlessGame& h, Setup setup) {
    setup(h.backend);
    try {
        start_up(h.game);
    } catch (const ProgramEnded& end) {
        return end.status;
    }
    // No exit status expected here is -1, so a start-up that wrongly succeeds fails the caller's
    // comparison with 1.
    return -1;  // start-up returned: it reached the frame loop
}

TEST(StartUp, PlatformChecksFailInOrderWithTheirMessages) {
    struct Case {
        const char* what;
        void (*setup)(HeadlessBackend&);
        const char* text;
    };
    // The first two cases also break the next device in line: with screen system and mouse both
    // down, only the screen message may appear, which proves the order.
    const Case cases[] = {
        {"screen system", [](HeadlessBackend& b) { b.screen_system_ok = false; b.mouse_ok = false; },
         "DirectX konnte nicht gefunden werden !\rProgramm muss beendet werden !"},
        {"mouse", [](HeadlessBackend& b) { b.mouse_ok = false; b.keyboard_ok = false; },
         "Maus konnte nicht erkannt werden !\rProgramm muss beendet werden !"},
        {"keyboard", [](HeadlessBackend& b) { b.keyboard_ok = false; },
         "Tastatur konnte nicht erkannt werden !\rProgramm muss beendet werden !"},
    };
    for (const Case& c : cases) {
        test::ScratchFolder folder;  // empty: no check may get as far as the data
        test::HeadlessGame h(folder.path().string());
        EXPECT_EQ(start_up_status(h, c.setup), 1) << c.what;
        // Stops the test here, since the lines below read messages[0].
        ASSERT_EQ(h.backend.messages.size(), 1u) << c.what;
        EXPECT_EQ(h.backend.messages[0].title, "Fehler");
        EXPECT_EQ(h.backend.messages[0].text, c.text) << c.what;
        EXPECT_EQ(h.backend.messages[0].icon, MessageIcon::warning);
        EXPECT_FALSE(h.backend.timer_raised);
    }
}

TEST(StartUp, MissingKindsFileEndsBeforeTheScreenOpens) {
    test::ScratchFolder folder;
    test::HeadlessGame h(folder.path().string());
    // The setup changes nothing, so the empty folder alone ends start-up.
    EXPECT_EQ(start_up_status(h, [](HeadlessBackend&) {}), 1);
    ASSERT_EQ(h.backend.messages.size(), 1u);
    EXPECT_EQ(h.backend.messages[0].text, "Konnte die Datei 'Objekte\\Data.dat' nicht laden !\rProgramm wird beendet!");
    EXPECT_FALSE(h.backend.screen_open);
}

}  // namespace
}  // namespace kw
