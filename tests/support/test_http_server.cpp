#include "test_http_server.h"

#include <chrono>

namespace corvane::testing {
namespace {

// The request being handled on this server thread: routing records it before
// the body is read, and the route's handler fills the body in.
thread_local std::size_t t_current_request = 0;

}  // namespace

std::string TestHttpServer::RecordedRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

TestHttpServer::TestHttpServer() {
    // Recorded before routing, so that unscripted routes show up too.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(mutex_);
        t_current_request = requests_.size();
        requests_.push_back({request.method, request.target, request.headers, {}});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every route goes through our own table, read under the lock: cpp-httplib's
    // routes may not change once it is serving.
    const auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        this->dispatch(request, response);
    };
    server_.Get(".*", dispatch);
    server_.Post(".*", dispatch);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so a server destroyed
    // straight away would otherwise never stop.
    while (!server_.is_running()) std::this_thread::yield();
}

TestHttpServer::~TestHttpServer() {
    server_.stop();
    thread_.join();
}

void TestHttpServer::on_get(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{"GET", path}] = std::move(handler);
}

void TestHttpServer::on_post(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{"POST", path}] = std::move(handler);
}

void TestHttpServer::dispatch(const httplib::Request& request, httplib::Response& response) {
    // The handler runs under the lock that requests() takes, so a test sees what
    // it recorded even when the client was another process, an ordering no
    // thread sanitizer can follow.
    std::lock_guard lock(mutex_);
    requests_[t_current_request].body = request.body;
    const auto route = routes_.find({request.method, request.path});
    if (route == routes_.end()) {
        response.status = 404;
        return;
    }
    route->second(request, response);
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

TestHttpServer::Handler respond_when(std::function<bool()> ready, std::promise<void>& arrived,
                                     TestHttpServer::Handler answer) {
    return [ready = std::move(ready), &arrived, answer = std::move(answer)](const httplib::Request& request,
                                                                            httplib::Response& response) {
        arrived.set_value();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ready() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        answer(request, response);
    };
}

}  // namespace corvane::testing
