#include "test_http_server.h"

#include <regex>

namespace corvane::testing {
namespace {

std::string exact_path_pattern(const std::string& path) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(path, special, R"(\$&)");
}

}  // namespace

std::string TestHttpServer::RecordedRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

TestHttpServer::TestHttpServer() {
    // Recorded before routing, so a request is visible even while its handler stalls.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(mutex_);
        requests_.push_back({request.method, request.target, request.headers, request.body});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

TestHttpServer::~TestHttpServer() {
    server_.stop();
    thread_.join();
}

void TestHttpServer::on_get(const std::string& path, Handler handler) {
    server_.Get(exact_path_pattern(path), std::move(handler));
}

void TestHttpServer::on_post(const std::string& path, Handler handler) {
    server_.Post(exact_path_pattern(path), std::move(handler));
}

std::string TestHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<TestHttpServer::RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

TestHttpServer::Handler respond_json(int status, std::string body) {
    return [status, body = std::move(body)](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/json");
    };
}

TestHttpServer::Handler respond_status(int status) {
    return [status](const httplib::Request&, httplib::Response& response) { response.status = status; };
}

}  // namespace corvane::testing
