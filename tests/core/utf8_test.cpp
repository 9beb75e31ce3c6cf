/*
 * Runs a table of byte strings through to_valid_utf8 and compares each with the repaired text
 * expected, then checks is_valid_utf8 on the same rows.
 */
#include <gtest/gtest.h>

#include "text/utf8.h"

namespace corvane {
namespace {

TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated three-byte sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong form: two bad bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate half
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(to_valid_utf8(input), expected);
        // Text is valid exactly when repair leaves it unchanged, so the rows need no flag of their
        // own.
        EXPECT_EQ(is_valid_utf8(input), input == expected);
    }
}

}  // namespace
}  // namespace corvane
