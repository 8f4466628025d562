// The SDL backend's translations that need no display: scan codes and
// message texts.
#include <gtest/gtest.h>

#include <set>

#include "base/keys.h"
#include "platform/sdl/input_codes.h"
#include "platform/sdl/message_text.h"

namespace {

using kw::sdl::message_log_line;
using kw::sdl::message_to_utf8;
using kw::sdl::set1_code;

// The set 1 codes are the ones the engine compares against, so a wrong entry here would look like
// a dead or swapped key.
TEST(SdlInput, ScanCodesOfTheKeysTheEngineReads) {
    struct Case { int usb; int set1; const char* key; };
    // Keys of the extended group carry 0x80 on top of the plain code: Return is 28 (0x1C), keypad
    // Enter 0x9C, so the two stay distinct.
    const Case cases[] = {
        {41, 1, "Escape"}, {40, 28, "Return"}, {88, 0x9C, "keypad Enter"}, {4, 30, "A"},  {29, 44, "Z"},
        {20, 16, "Q"},     {30, 2, "1"},       {39, 11, "0"},            {44, 57, "Space"}, {58, 59, "F1"},
        {69, 88, "F12"},   {82, 0xC8, "Up"},   {225, 42, "left Shift"},  {98, 82, "keypad 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(set1_code(c.usb), c.set1) << c.key;
    // 0 means no key. 231 is the last usage the table test below walks, so 232 probes just past
    // it, and -1 and 100000 must not index anything.
    for (int outside : {-1, 0, 232, 100000}) EXPECT_EQ(set1_code(outside), 0) << outside;
}

// Every key the map editor listens for reaches it from a real keyboard.
TEST(SdlInput, TheEditorsKeysAreReported) {
    struct Case { int usb; int32_t code; const char* key; };
    // The digit row has consecutive codes, so "4" is key_1 + 3: 2 + 3 = 5.
    const Case cases[] = {
        {29, kw::key_z, "Z"},          {28, kw::key_y, "Y"},           {22, kw::key_s, "S"},
        {30, kw::key_1, "1"},          {33, kw::key_1 + 3, "4"},       {45, kw::key_minus, "-"},
        {46, kw::key_equals, "="},     {48, kw::key_bracket_right, "]"}, {56, kw::key_slash, "/"},
        {86, kw::key_keypad_minus, "keypad -"}, {87, kw::key_keypad_plus, "keypad +"},
        {224, kw::key_left_ctrl, "left Ctrl"},  {228, kw::key_right_ctrl, "right Ctrl"},
    };
    for (const Case& c : cases) EXPECT_EQ(set1_code(c.usb), c.code) << c.key;
}

TEST(SdlInput, NoTwoKeysShareACodeExceptTheHashPair) {
    std::set<int> seen;
    for (int usb = 0; usb < 232; ++usb) {
        const int code = set1_code(usb);
        // Usages without a code all give 0 and would count as repeats. Usage 50 shares its code
        // with usage 49, so only 49 goes into the set.
        if (code == 0 || usb == 50) continue;  // non-US # = backslash
        EXPECT_TRUE(seen.insert(code).second) << "usage " << usb << " repeats code " << code;
    }
}

TEST(SdlMessageText, Windows1252BecomesUtf8WithLineBreaks) {
    struct Case { std::string in; std::string out; };
    // A lone \r and a \r\n pair each become one \n, while \r\r stays two breaks. Bytes 0x80 to
    // 0x9F need the code page's own table: 0x80 is U+20AC, three bytes in UTF-8. A zero byte is
    // dropped; its case passes the length 3 because a plain literal would end at "a".
    const Case cases[] = {
        {"DirectX konnte nicht gefunden werden !\rProgramm muss beendet werden !",
         "DirectX konnte nicht gefunden werden !\nProgramm muss beendet werden !"},
        {"a\r\nb\r\rc", "a\nb\n\nc"},
        {"\xE4\xF6\xFC\xDF\xC4", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\x84"},  // äöüßÄ
        {"\x80 \x84\x93 \x9F", "\xE2\x82\xAC \xE2\x80\x9E\xE2\x80\x9C \xC5\xB8"},  // € „“ Ÿ
        {"\x81\x8D\x8F\x90\x9D", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // bytes the code page leaves undefined
        {std::string("a\0b", 3), "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(message_to_utf8(c.in), c.out) << c.in;
}

TEST(SdlMessageText, StandardErrorLineNamesTitleAndText) {
    // The text's \r is converted here too, and one \n closes the line.
    EXPECT_EQ(message_log_line("Fehler", "Konnte Map 'TestMap.map' nicht laden !\rProgramm muss beendet werden !"),
              "Fehler: Konnte Map 'TestMap.map' nicht laden !\nProgramm muss beendet werden !\n");
}

}  // namespace
