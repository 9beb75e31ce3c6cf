/*
 * Feeds argument lists to the command line parser and checks either the options it yields or that
 * it refuses. The parser returns a value or an error and starts nothing, so these tests need
 * neither a server nor a port. Accepted input is checked field by field, while for refused input
 * only the refusal counts, not its wording. Many of the values sit right at a limit, so a change
 * to a range shows up here first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace corvane::devserver {
namespace {

TEST(DevServerOptions, ListensOnLoopbackAddressesOnly) {
    struct Case {
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.1", true}, {"127.8.9.10", true}, {"::1", true},       {"localhost", true},
        {"0.0.0.0", false},  {"192.168.1.20", false}, {"::", false}, {"example.com", false},
        {"128.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(parse_command_line({"--host", c.host}).has_value(), c.accepted);
    }
}

TEST(DevServerOptions, ReadsSwitchValuesAndRefusesMalformedOnes) {
    // Covers both spellings, `--port=0` in one argument and `--fail-uploads 2:503` in two, next to
    // switches that take no value.
    const auto parsed = parse_command_line({"--port=0", "--fail-uploads", "2:503", "--max-upload-bytes", "1024",
                                            "--reject-token-once", "uploads", "--token-lifetime", "310",
                                            "--no-backend-auth", "--unversioned-only"});
    ASSERT_TRUE(parsed) << parsed.error();
    const Options& options = parsed->options;
    // Zero is a valid port here: it asks the system for a free one, which the test server depends
    // on.
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.failing_uploads.count, 2);
    EXPECT_EQ(options.failing_uploads.status, 503);
    EXPECT_EQ(options.max_upload_bytes, 1024u);
    EXPECT_EQ(options.reject_token_once, RouteFamily::Uploads);
    EXPECT_EQ(options.token_lifetime_seconds, 310);
    EXPECT_FALSE(options.backend_auth_routes);
    EXPECT_FALSE(options.versioned_routes);

    // Near misses of valid input: a count of 0, a status of 200 that is no failure, trailing text
    // after 503, and 65536, one above the highest port. `--port` alone lacks its value, and
    // `--verbose` is not a known switch.
    const std::vector<std::vector<std::string>> malformed = {
        {"--fail-uploads", "503"},        {"--fail-uploads", "0:503"},   {"--fail-uploads", "2:200"},
        {"--fail-uploads", "2:503x"},     {"--port", "65536"},           {"--port"},
        {"--token-lifetime", "0"},        {"--reject-token-once", "all"}, {"--password", ""},
        {"--stall-uploads", "-1"},        {"--verbose"},
    };
    for (const auto& arguments : malformed) {
        SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments.back() : ""));
        EXPECT_FALSE(parse_command_line(arguments).has_value());
    }
}

TEST(DevServerOptions, ReadsTheChaosSeedAndRate) {
    struct Case {
        const char* value;
        std::uint64_t seed;
        double rate;
    };
    // A seed alone gets the rate 0.2. The long seed is the largest 64-bit value, so the seed must
    // not pass through a signed or floating type on its way.
    const Case cases[] = {
        {"7", 7, 0.2},         {"7:0.35", 7, 0.35}, {"0:1", 0, 1.0},
        {"18446744073709551615:0", 18446744073709551615ULL, 0.0}, {"3:0.000001", 3, 0.000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = parse_command_line({"--chaos", c.value});
        ASSERT_TRUE(parsed) << parsed.error();
        ASSERT_TRUE(parsed->options.chaos.has_value());
        EXPECT_EQ(parsed->options.chaos->seed, c.seed);
        EXPECT_DOUBLE_EQ(parsed->options.chaos->rate, c.rate);
    }
    EXPECT_FALSE(parse_command_line({}).value().options.chaos.has_value());

    // The rate has to lie within 0 to 1, start with a digit, use a point and have at most six
    // decimals: 0.000001 is accepted above, 0.1234567 is not.
    for (const char* malformed : {"", "x", "-1", "7:", "7:1.5", "7:-0.1", "7:0.1234567", "7:.5", "7:0,5", "7:2"}) {
        SCOPED_TRACE(malformed);
        EXPECT_FALSE(parse_command_line({"--chaos", malformed}).has_value());
    }
}

TEST(DevServerOptions, ReadsMoreAccountsAndRefusesOnesThatCannotBeToldApart) {
    const auto parsed = parse_command_line({"--email", "demo@example.com", "--account", "second@example.com:pass:word",
                                            "--account=third@example.com:x"});
    ASSERT_TRUE(parsed) << parsed.error();
    const auto& accounts = parsed->options.extra_accounts;
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].email, "second@example.com");
    EXPECT_EQ(accounts[0].password, "pass:word");
    EXPECT_EQ(accounts[1].email, "third@example.com");
    EXPECT_EQ(accounts[1].password, "x");

    // Both parts must be non-empty, and emails are compared without regard to letter case, against
    // the main account as well as among the extra ones.
    const std::vector<std::vector<std::string>> refused = {
        {"--account", "no-password"},
        {"--account", ":password"},
        {"--account", "second@example.com:"},
        {"--email", "demo@example.com", "--account", "Demo@Example.com:other"},
        {"--account", "twin@example.com:a", "--account", "TWIN@example.com:b"},
    };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments.back());
        EXPECT_FALSE(parse_command_line(arguments).has_value());
    }
}

}  // namespace
}  // namespace corvane::devserver
