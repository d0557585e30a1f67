// The rule of the tool's JSON files: one value, nothing after it but blanks,
// and no NUL byte anywhere (the parser would stop at one and drop the rest).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SharedDefs/JsonText.h"

namespace {

using namespace std::string_literals;

TEST(JsonText, ANulOrBytesAfterTheValueAreNamedWithTheirOffset) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string text;
        std::optional<std::size_t> at; // none: the rule holds, or the parse is the reader's to refuse
        bool nul = false;
    } cases[] = {
        {"{}", std::nullopt},
        {"{\"a\": [1, {\"b\": null}]} \n\t\r", std::nullopt},
        {"", std::nullopt},
        // No JSON before the value ends: the reader's parse names that.
        {"{\"a\": } junk", std::nullopt},
        {"{", std::nullopt},
        {"{}\0{}"s, 2, true},
        {"\0"s, 0, true},
        {"{\"a\": \"x\0y\"}"s, 8, true},
        {"{\"a\": 1} junk\0"s, 13, true},
        {"{} junk", 3},
        {"{}{}", 2},
        {"[1] 2", 4},
        {"\"s\"x", 3},
        {"true false", 5},
        {bom + "{} x", 6},
        // A number ends only at a byte that is not part of it.
        {"12", std::nullopt},
        {"12 ", std::nullopt},
        {"-5.5e3", std::nullopt},
        {"12x", 2},
        {"12x ", 2},
        {"1-2", 1},
        {"1 2", 2},
        {"01", 1},
        {"1-", 1},
        {"-5e3,", 4},
        {bom + "12x", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const auto fault = SharedDefs::FindJsonTextFault(c.text);
        ASSERT_EQ(fault.has_value(), c.at.has_value());
        if (!fault) continue;
        const std::string at = std::to_string(*c.at);
        EXPECT_EQ(fault->offset, *c.at);
        if (c.nul) {
            EXPECT_EQ(fault->text, "a NUL byte at byte " + at);
            EXPECT_EQ(fault->hint, "remove the NUL byte and anything after the JSON value: a JSON file holds no NUL");
        } else {
            EXPECT_EQ(fault->text, "bytes after the JSON value, from byte " + at);
            EXPECT_EQ(fault->hint, "remove what follows the JSON value from byte " + at +
                                       ": the file holds one JSON value and nothing after it");
        }
    }
}

} // namespace
