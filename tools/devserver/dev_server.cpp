#include "dev_server.h"

#include <limits>

#include "files/content_digest.h"
#include "log/log.h"

namespace corvane::devserver {
namespace {

constexpr const char* kDemoUserId = "0b9f3c1e-7d52-4a8e-9c61-5e2d4f8a1b07";

// Made from the address, so that an account keeps its id from one run of the
// server to the next, as the client's kept files expect.
std::string user_id_of(const std::string& email) {
    const std::string hex = digest_of(email).value_or(ContentDigest{}).sha256;
    if (hex.size() < 32) return email;
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

std::vector<Account> accounts_of(const Options& options) {
    std::vector<Account> accounts{{kDemoUserId, options.email, options.password}};
    for (const ExtraAccount& extra : options.extra_accounts) {
        accounts.push_back({user_id_of(extra.email), extra.email, extra.password});
    }
    return accounts;
}

}  // namespace

DevServer::DevServer(Options options, std::filesystem::path data_folder, Clock clock)
    : options_(std::move(options)),
      accounts_(accounts_of(options_), options_.token_lifetime_seconds, std::move(clock)),
      faults_(options_, stopping_),
      chaos_(options_.chaos, stopping_),
      uploads_(std::move(data_folder)),
      context_{options_, accounts_, faults_, chaos_, uploads_} {
    // The library's default also sets SO_REUSEPORT, which would let a second
    // server share the port with a forgotten one and take half its requests.
    server_.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // With Nagle on, a small answer written in two pieces waits for the
    // client's delayed acknowledgement (about 40 ms a request); and a
    // connection closed every few requests costs a new handshake. A client
    // that sends file after file should pay neither.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    add_auth_routes(server_, context_);
    add_graph_routes(server_, context_);
    add_upload_routes(server_, context_);
    add_dev_routes(server_, context_);
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return chaos_.answered_before_body(request, response) ? httplib::Server::HandlerResponse::Handled
                                                               : httplib::Server::HandlerResponse::Unhandled;
    });
    // Method, path without the query, and status only: bodies and headers
    // carry passwords and tokens. Logged before the answer is written, so
    // whoever got the answer finds the line already there.
    server_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        chaos_.request_done(request);
        log::info("request", {{"method", request.method}, {"path", request.path}, {"status", response.status}});
    });
}

std::expected<int, std::string> DevServer::bind() {
    if (options_.port == 0) {
        port_ = server_.bind_to_any_port(options_.host);
    } else if (server_.bind_to_port(options_.host, options_.port)) {
        port_ = options_.port;
    }
    if (port_ <= 0) {
        return std::unexpected("cannot listen on " + options_.host + " port " + std::to_string(options_.port) +
                               " (is another server using it?)");
    }
    return port_;
}

bool DevServer::run() { return server_.listen_after_bind(); }

void DevServer::stop() {
    stopping_.stop();
    server_.stop();
}

std::string DevServer::base_url() const {
    const bool ipv6 = options_.host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + options_.host + "]" : options_.host;
    return "http://" + host + ":" + std::to_string(port_);
}

}  // namespace corvane::devserver
