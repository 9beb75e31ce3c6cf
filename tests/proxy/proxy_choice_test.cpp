#include <gtest/gtest.h>

#include "services/http/proxy_choice.h"

namespace corvane {
namespace {

struct ChoiceCase {
    const char* json;
    std::optional<ProxyChoice> expected;
};

TEST(ProxyChoiceFromOutside, TakesOnlyASchemeHostAndPort) {
    const ChoiceCase cases[] = {
        {R"({"mode": "system"})", ProxyChoice{}},
        {R"({"mode": "none", "url": "", "noProxy": ""})", ProxyChoice{ProxyMode::none, "", ""}},
        {R"({"mode": "manual", "url": "http://proxy.example:3128", "noProxy": "localhost, .corp.example"})",
         ProxyChoice{ProxyMode::manual, "http://proxy.example:3128", "localhost, .corp.example"}},
        {R"({"mode": "manual", "url": "https://10.0.0.1:443/"})", ProxyChoice{ProxyMode::manual, "https://10.0.0.1:443/", ""}},
        {R"({"mode": "manual", "url": "http://proxy.example:3128", "noProxy": " 10.0.0.0/8 ,, [::1], *.example:8080"})",
         std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128", "noProxy": " 10.0.0.0/8 ,, [::1]"})",
         ProxyChoice{ProxyMode::manual, "http://proxy.example:3128", " 10.0.0.0/8 ,, [::1]"}},
        {R"({"mode": "manual", "url": "socks5://[::1]:1080", "noProxy": "*"})",
         ProxyChoice{ProxyMode::manual, "socks5://[::1]:1080", "*"}},
        // a url kept for later while the desktop's proxy is followed
        {R"({"mode": "system", "url": "http://proxy.example:3128"})",
         ProxyChoice{ProxyMode::system, "http://proxy.example:3128", ""}},
        {R"({"mode": "manual"})", std::nullopt},
        {R"({"mode": "manual", "url": ""})", std::nullopt},
        {R"({"mode": "automatic"})", std::nullopt},
        {R"({"url": "http://proxy.example:3128"})", std::nullopt},
        {R"({"mode": "system", "extra": 1})", std::nullopt},
        {R"({"mode": "manual", "url": 3128})", std::nullopt},
        {R"("system")", std::nullopt},
        {R"({"mode": "manual", "url": "ftp://proxy.example:21"})", std::nullopt},
        {R"({"mode": "manual", "url": "socks4://proxy.example:1080"})", std::nullopt},
        {R"({"mode": "manual", "url": "HTTP://proxy.example:3128"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:0"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:65536"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://user:secret@proxy.example:3128"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128/path"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128?x=1"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128\n"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy .example:3128"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://-proxy.example:3128"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy..example:3128"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://[::1]"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128//"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128", "noProxy": "10.0.0.0/"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128", "noProxy": "a.example\tb.example"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128", "noProxy": "a.example;b.example"})", std::nullopt},
        {R"({"mode": "manual", "url": "http://proxy.example:3128", "noProxy": "a.example,\nb.example"})", std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(proxy_choice_from(Json::parse(c.json)), c.expected);
    }
}

TEST(ProxyChoiceFromOutside, ReadsBackWhatItWrites) {
    const ProxyChoice choice{ProxyMode::manual, "socks5://proxy.example:1080", "localhost"};
    EXPECT_EQ(proxy_choice_from(Json(choice)), choice);
}

}  // namespace
}  // namespace corvane
