/*
 * Checks decode_auth_response, which turns the JSON text of a sign-in answer into an AuthResponse
 * or refuses it. Required fields are held to exact types, presence and uniqueness, while unknown
 * keys are passed over. The tests cover one full answer, the limits of the expiry number, and a
 * list of bodies that must be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/auth_response.h"

namespace corvane {
namespace {

// Both arguments are pasted in as raw JSON, so a case chooses the token itself: 3600 becomes a
// number, while "3600" with its quotes becomes a string.
std::string response_with(const std::string& expires_in, const std::string& user = R"({"id":"u1","email":"a@b.c"})") {
    return R"({"access_token":"at","refresh_token":"rt","expires_in":)" + expires_in + R"(,"user":)" + user + "}";
}

TEST(AuthResponseDecoding, ReadsEveryFieldAndIgnoresUnknownKeys) {
    // Repeated keys are harmless where nothing is read: "id" appears twice inside app_metadata and
    // "user" twice inside extra. The e-mail address keeps its capitals.
    const auto decoded = decode_auth_response(
        R"({"token_type":"bearer","user":{"email":"A@B.c","aud":"x","id":"u1","app_metadata":{"id":1,"id":2}},)"
        R"("expires_in":3600,"refresh_token":"rt","access_token":"at","extra":[{"user":1,"user":2}]})");
    EXPECT_EQ(decoded, (AuthResponse{"at", "rt", 3600, AuthUser{"u1", "A@B.c"}}));
}

TEST(AuthResponseDecoding, ExpiryMustBeAWholeNumberInTheSigned64BitRange) {
    // The form of the number matters as well as its value: 3600.0 and 36E2 are whole, but a
    // fraction or an exponent is refused. 9223372036854775807 is the largest value taken, and one
    // more is refused instead of wrapping round.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"-60", -60},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"3600.0", std::nullopt},
        {"3.6e3", std::nullopt},
        {"36E2", std::nullopt},
        {"1e0", std::nullopt},
        {"\"3600\"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto decoded = decode_auth_response(response_with(text));
        // An ASSERT, because the lines below dereference decoded, which must hold a value by then.
        ASSERT_EQ(decoded.has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(decoded->expires_in, *expected);
        }
    }
}

TEST(AuthResponseDecoding, RejectsMalformedBodies) {
    // The bodies range from no JSON at all to missing, null or wrongly typed fields, text after
    // the object, and a missing closing brace. The last one holds the byte FF, which cannot occur
    // in valid UTF-8.
    const char* const cases[] = {
        "",
        "not json",
        "[]",
        "null",
        R"({"refresh_token":"rt","expires_in":1,"user":{"id":"u","email":"e"}})",
        R"({"access_token":"at","expires_in":1,"user":{"id":"u","email":"e"}})",
        R"({"access_token":"at","refresh_token":"rt","user":{"id":"u","email":"e"}})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":{"id":"u"}})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":{"email":"e"}})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":null})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":"u"})",
        R"({"access_token":1,"refresh_token":"rt","expires_in":1,"user":{"id":"u","email":"e"}})",
        R"({"access_token":null,"refresh_token":"rt","expires_in":1,"user":{"id":"u","email":"e"}})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":{"id":7,"email":"e"}})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":{"id":"u","email":"e"}} trailing)",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":{"id":"u","email":"e"})",
        // A field named twice is ambiguous, whichever copy a reader would keep.
        R"({"access_token":"at","access_token":"other","refresh_token":"rt","expires_in":1,"user":{"id":"u","email":"e"}})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"expires_in":2,"user":{"id":"u","email":"e"}})",
        R"({"access_token":"at","refresh_token":"rt","expires_in":1,"user":{"id":"u","email":"e","email":"f"}})",
        "{\"access_token\":\"a\xFF\",\"refresh_token\":\"rt\",\"expires_in\":1,\"user\":{\"id\":\"u\",\"email\":\"e\"}}",
    };
    for (const char* body : cases) {
        EXPECT_FALSE(decode_auth_response(body)) << body;
    }
}

}  // namespace
}  // namespace corvane
