/*
 * Checks the text that json_float, json_text and json_line produce for single values and for a
 * nested object. Floats must print short and still parse back to the same float, keys must keep
 * the order they were added in, and Windows-1252 text must leave as UTF-8.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../apps/sim_json.h"

namespace kw {
namespace {

TEST(SimJson, FloatsPrintShortestAndReadBackAsTheSameFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{1148.0f, "1148"},    {0.09f, "0.09"},   {35.77709f, "35.77709"},  {1.6944001f, "1.6944001"},
                 {-207.0f, "-207"},    {1e7f, "1e+07"},   {1234567.0f, "1234567"},  {1e-8f, "1e-08"},
                 {-0.0f, "-0"},        {3.4028235e38f, "3.4028235e+38"}};
    for (const auto& c : cases) {
        const std::string text = json_line(json_float(c.value));
        EXPECT_EQ(text, c.text);
        // -0.0f compares equal to 0.0f, so the sign in the "-0" case is held by the text
        // comparison above.
        EXPECT_EQ(static_cast<float>(nlohmann::json::parse(text).get<double>()), c.value) << text;
    }
    // JSON has no number for NaN or infinity.
    EXPECT_EQ(json_line(json_float(std::numeric_limits<float>::quiet_NaN())), "null");
    EXPECT_EQ(json_line(json_float(-std::numeric_limits<float>::infinity())), "null");
}

TEST(SimJson, KeepsKeyOrderAndConvertsWindows1252) {
    SimJson d;
    d["z"] = 1;
    d["a"] = SimJson::array({json_float(0.5f), nullptr, -3});
    d["name"] = json_text("L\xe4ufer \x80 \"q\" \\");
    d["inner"]["b"] = json_float(32.0f);
    EXPECT_EQ(json_line(d), "{\"z\":1,\"a\":[0.5,null,-3],\"name\":\"L\xc3\xa4ufer \xe2\x82\xac \\\"q\\\" \\\\\","
                            "\"inner\":{\"b\":32}}");
}

}  // namespace
}  // namespace kw
