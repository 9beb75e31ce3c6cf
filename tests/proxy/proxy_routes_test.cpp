#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "proxy_environment.h"
#include "services/http/http_client.h"
#include "test_http_server.h"
#include "tinyproxy_process.h"

namespace corvane {
namespace {

using testing::GnomeProxySettings;
using testing::ProxyEnvironment;
using testing::TestHttpServer;
using testing::TinyproxyProcess;

// One way out, as the user or the desktop chose it, and where a request to
// `host` must go with it.
struct RouteCase {
    std::string name;
    std::map<std::string, std::string> environment;
    std::vector<GnomeProxySettings::Entry> gnome;
    ProxyChoice choice;
    std::string host;  // of the backend's address: "127.0.0.1" or "localhost"
    bool through_proxy;
};

// The backend and the proxy of one case. Every request the proxy forwards
// reaches the backend with its Via header, so a request without one went
// direct, whatever the proxy's log says.
class ProxyRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TinyproxyProcess::installed()) GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(proxy_.running()) << proxy_.log();
        backend_.on_get("/graphs", testing::respond_json(200, R"({"graphs":[]})"));
    }

    std::string backend_url(const std::string& host) const {
        return "http://" + host + ":" + std::to_string(backend_port()) + "/graphs";
    }

    int backend_port() const { return std::stoi(backend_.base_url().substr(backend_.base_url().rfind(':') + 1)); }

    // libproxy picks the desktop it reads when its factory is made, so the
    // factory is asked for once the case's environment is in place.
    using DesktopProxies = std::function<std::shared_ptr<const SystemProxies>()>;

    // Sends one request as `route` says, from a desktop configuration read
    // afresh unless `desktop` says otherwise, and checks which way it went.
    void expect_route(const RouteCase& route,
                      const DesktopProxies& desktop = [] { return std::make_shared<SystemProxies>(); }) {
        SCOPED_TRACE(route.name);
        const ProxyEnvironment environment(route.environment);
        const GnomeProxySettings gnome(route.gnome);
        ASSERT_TRUE(gnome.applied());
        HttpClient client({}, std::make_shared<ProxyResolver>(desktop()));
        client.proxies().use(route.choice);
        const std::size_t sent_before = requests_for_graphs().size();
        const std::string logged = "GET " + backend_url(route.host) + " ";
        const std::size_t logged_before = times_logged(logged);

        const Result<HttpResponse> response = client.send(http_get(backend_url(route.host)));

        ASSERT_TRUE(response) << response.error().user_message();
        EXPECT_EQ(response->status, 200);
        const std::vector<TestHttpServer::RecordedRequest> sent = requests_for_graphs();
        ASSERT_EQ(sent.size(), sent_before + 1);
        const bool came_through_proxy = sent.back().header("Via").find(TinyproxyProcess::kViaName) != std::string::npos;
        EXPECT_EQ(came_through_proxy, route.through_proxy);
        EXPECT_EQ(times_logged(logged), logged_before + (route.through_proxy ? 1 : 0));
    }

    std::size_t times_logged(const std::string& request_line) const {
        const std::string log = proxy_.log();
        std::size_t count = 0;
        for (std::size_t at = log.find(request_line); at != std::string::npos; at = log.find(request_line, at + 1)) ++count;
        return count;
    }

    std::vector<TestHttpServer::RecordedRequest> requests_for_graphs() const {
        std::vector<TestHttpServer::RecordedRequest> found;
        for (auto& request : backend_.requests()) {
            if (request.target == "/graphs") found.push_back(request);
        }
        return found;
    }

    ProxyChoice manual(std::string no_proxy = {}) const { return {ProxyMode::manual, proxy_.url(), std::move(no_proxy)}; }

    std::vector<GnomeProxySettings::Entry> gnome_manual_proxy() const {
        return {{"org.gnome.system.proxy", "mode", "'manual'"},
                {"org.gnome.system.proxy", "ignore-hosts", "['localhost']"},
                {"org.gnome.system.proxy.http", "host", "'127.0.0.1'"},
                {"org.gnome.system.proxy.http", "port", std::to_string(proxy_.port())}};
    }

    TinyproxyProcess proxy_;
    TestHttpServer backend_;
    // A proxy address nothing answers at: a request sent there fails.
    const std::string dead_proxy_ = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
};

TEST_F(ProxyRoutes, FollowsTheEnvironmentTheManualChoiceOrNone) {
    const std::map<std::string, std::string> environment_proxy{{"http_proxy", proxy_.url()}};
    const RouteCase cases[] = {
        {"the environment's proxy", environment_proxy, {}, {}, "127.0.0.1", true},
        {"a host the environment's no_proxy names", {{"http_proxy", proxy_.url()}, {"no_proxy", "localhost"}}, {}, {},
         "localhost", false},
        {"no proxy anywhere", {}, {}, {}, "127.0.0.1", false},
        {"the manual proxy over the environment's", {{"http_proxy", dead_proxy_}}, {}, manual(), "127.0.0.1", true},
        {"a host the manual choice reaches directly", environment_proxy, {}, manual("example.org, localhost"),
         "localhost", false},
        {"a host the manual choice does not name", {}, {}, manual("example.org, localhost"), "127.0.0.1", true},
        {"no proxy over the environment's", environment_proxy, {}, {ProxyMode::none, proxy_.url(), ""}, "127.0.0.1",
         false},
    };
    for (const RouteCase& route : cases) expect_route(route);
}

// As from a launcher: no proxy variable, only GNOME's settings.
TEST_F(ProxyRoutes, FollowsGnomeSettings) {
    if (const auto missing = GnomeProxySettings::unavailable()) GTEST_SKIP() << *missing;
    const std::map<std::string, std::string> gnome_session{{"DESKTOP_SESSION", "gnome"},
                                                           {"XDG_CURRENT_DESKTOP", "GNOME"}};
    const RouteCase cases[] = {
        {"GNOME's manual proxy", gnome_session, gnome_manual_proxy(), {}, "127.0.0.1", true},
        {"a host GNOME's settings reach directly", gnome_session, gnome_manual_proxy(), {}, "localhost", false},
        {"GNOME's proxy over the environment's", {{"DESKTOP_SESSION", "gnome"}, {"http_proxy", dead_proxy_}},
         gnome_manual_proxy(), {}, "127.0.0.1", true},
        {"no proxy over GNOME's", gnome_session, gnome_manual_proxy(), {ProxyMode::none, "", ""}, "127.0.0.1", false},
    };
    for (const RouteCase& route : cases) expect_route(route);
}

// A PAC file served on loopback. libproxy runs it in WebKit's JavaScript
// engine, which may be started once per process only, so these cases ask the
// process's own factory, as the app does; and since that factory reads the
// desktop it was made in, the environment's PAC file and GNOME's are each
// tried in a process of their own (CTest runs them apart).
class PacFileRoutes : public ProxyRoutes {
protected:
    void SetUp() override {
        ProxyRoutes::SetUp();
        pac_server_.on_get("/proxy.pac", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content("function FindProxyForURL(url, host) {\n"
                                 "  if (dnsDomainIs(host, 'localhost')) return 'DIRECT';\n"
                                 "  return 'PROXY 127.0.0.1:" + std::to_string(proxy_.port()) + "; DIRECT';\n"
                                 "}\n",
                                 "application/x-ns-proxy-autoconfig");
        });
    }

    std::string pac_url() const { return pac_server_.base_url() + "/proxy.pac"; }

    TestHttpServer pac_server_;
};

TEST_F(PacFileRoutes, FollowsThePacFileTheEnvironmentNames) {
    const std::map<std::string, std::string> environment_pac{{"http_proxy", "pac+" + pac_url()}};
    const RouteCase cases[] = {
        {"the environment's PAC file", environment_pac, {}, {}, "127.0.0.1", true},
        {"a host the PAC file sends direct", environment_pac, {}, {}, "localhost", false},
        {"the manual choice over the PAC file", environment_pac, {}, manual("localhost"), "localhost", false},
    };
    for (const RouteCase& route : cases) expect_route(route, &SystemProxies::for_process);
}

TEST_F(PacFileRoutes, FollowsThePacFileOfGnomesAutomaticMode) {
    if (const auto missing = GnomeProxySettings::unavailable()) GTEST_SKIP() << *missing;
    const std::map<std::string, std::string> gnome_session{{"DESKTOP_SESSION", "gnome"},
                                                           {"XDG_CURRENT_DESKTOP", "GNOME"}};
    const std::vector<GnomeProxySettings::Entry> gnome_auto{
        {"org.gnome.system.proxy", "mode", "'auto'"},
        {"org.gnome.system.proxy", "autoconfig-url", "'" + pac_url() + "'"},
        // GNOME's own list sends every loopback address direct.
        {"org.gnome.system.proxy", "ignore-hosts", "['example.invalid']"}};
    const RouteCase cases[] = {
        {"GNOME's PAC file", gnome_session, gnome_auto, {}, "127.0.0.1", true},
        {"a host GNOME's PAC file sends direct", gnome_session, gnome_auto, {}, "localhost", false},
    };
    for (const RouteCase& route : cases) expect_route(route, &SystemProxies::for_process);
}

}  // namespace
}  // namespace corvane
