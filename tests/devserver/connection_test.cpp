#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>

#include "running_dev_server.h"

namespace corvane::testing {
namespace {

// A client that sends file after file keeps one connection: the server never
// closes it after a handful of requests.
TEST(DevServerConnections, OneConnectionServesRequestAfterRequest) {
    RunningDevServer server;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    const std::string url = server.base_url() + "/api/v1/graphs";
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discard_curl_body);

    long connections = 0;
    for (int request = 0; request < 50; ++request) {
        ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
        long opened = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_NUM_CONNECTS, &opened);
        connections += opened;
    }
    EXPECT_EQ(connections, 1);
}

}  // namespace
}  // namespace corvane::testing
