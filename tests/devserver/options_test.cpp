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
    const auto parsed = parse_command_line({"--port=0", "--fail-uploads", "2:503", "--max-upload-bytes", "1024",
                                            "--reject-token-once", "uploads", "--token-lifetime", "310",
                                            "--no-backend-auth", "--unversioned-only"});
    ASSERT_TRUE(parsed) << parsed.error();
    const Options& options = parsed->options;
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.failing_uploads.count, 2);
    EXPECT_EQ(options.failing_uploads.status, 503);
    EXPECT_EQ(options.max_upload_bytes, 1024u);
    EXPECT_EQ(options.reject_token_once, RouteFamily::Uploads);
    EXPECT_EQ(options.token_lifetime_seconds, 310);
    EXPECT_FALSE(options.backend_auth_routes);
    EXPECT_FALSE(options.versioned_routes);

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

}  // namespace
}  // namespace corvane::devserver
