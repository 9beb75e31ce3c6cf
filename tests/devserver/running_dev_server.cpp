/*
 * Puts a development server on a thread of the test process and offers the requests that the tests
 * share. The constructor prepares a data folder, binds a port and then starts the thread; the
 * destructor stops the server, joins the thread and deletes the folder, in that order. Failures in
 * these helpers are recorded with ADD_FAILURE and followed by a harmless substitute value, because
 * ASSERT macros cannot be used in functions that return something. The form builders at the end
 * write the bytes that the upload helpers post.
 */
#include "running_dev_server.h"

#include <gtest/gtest.h>

#include "upload_store.h"

namespace corvane::testing {
namespace {

// Overrides whatever the caller set for these four fields; the other switches pass through
// unchanged.
devserver::Options test_options(devserver::Options options) {
    options.host = "127.0.0.1";
    options.port = 0;
    options.email = RunningDevServer::kEmail;
    options.password = RunningDevServer::kPassword;
    return options;
}

std::filesystem::path new_data_folder() {
    auto folder = devserver::prepare_data_folder({});
    if (!folder) ADD_FAILURE() << folder.error();
    return folder.value_or(std::filesystem::path());
}

httplib::Headers bearer(const std::string& access_token) {
    return {{"Authorization", "Bearer " + access_token}};
}

}  // namespace

// The clock callback reads `now_` through `this`, so `now_` has to stay declared before `server_`:
// it is then set up earlier and destroyed later. It is atomic because the test moves it while the
// server thread may read it.
RunningDevServer::RunningDevServer(devserver::Options options)
    : data_folder_(new_data_folder()),
      server_(test_options(std::move(options)), data_folder_, [this] { return now_.load(); }) {
    // Binding happens here rather than on the thread, so `port_` is known before the constructor
    // returns.
    const auto port = server_.bind();
    if (!port) ADD_FAILURE() << port.error();
    port_ = port.value_or(0);
    thread_ = std::thread([this] { server_.run(); });
}

RunningDevServer::~RunningDevServer() {
    // run() has to return before join() can, and the thread must be joined before its std::thread
    // is destroyed, or the program terminates.
    server_.stop();
    thread_.join();
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(data_folder_, ignored);
}

httplib::Client RunningDevServer::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

Json RunningDevServer::sign_in_as(const std::string& email, const std::string& password) {
    const auto response = client().Post("/api/v1/auth/login", dump_json(Json{{"email", email}, {"password", password}}),
                                        "application/json");
    if (!response || response->status != 200) {
        ADD_FAILURE() << "sign-in failed";
        // Both keys are present, so access_token() returns an empty string instead of throwing
        // over a null value.
        return Json::object({{"access_token", ""}, {"refresh_token", ""}});
    }
    return Json::parse(response->body);
}

httplib::Result RunningDevServer::get_graphs(const std::string& route, const std::string& access_token) const {
    return client().Get(route, bearer(access_token));
}

Json RunningDevServer::received_uploads() const {
    const auto response = client().Get("/dev/uploads");
    if (!response || response->status != 200) {
        ADD_FAILURE() << "GET /dev/uploads failed";
        return Json::array();
    }
    return Json::parse(response->body);
}

std::string multipart_body(const UploadForm& form) {
    // The line break before the closing boundary belongs to the delimiter, not to the content. The
    // form's fields go in unescaped, so a test has to supply them as they should look on the wire.
    return std::string("--") + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"" + form.field_name +
           "\"; filename=\"" + form.filename_parameter + "\"\r\n" + "Content-Type: " + form.content_type +
           "\r\n\r\n" + form.content + "\r\n--" + kBoundary + "--\r\n";
}

std::string multipart_content_type() { return std::string("multipart/form-data; boundary=") + kBoundary; }

httplib::Result post_upload(httplib::Client& client, const std::string& route, const std::string& access_token,
                            const std::string& graph_id, const UploadForm& form) {
    httplib::Headers headers = bearer(access_token);
    headers.emplace("X-Graph-Id", graph_id);
    return client.Post(route, headers, multipart_body(form), multipart_content_type());
}

httplib::Result post_upload(httplib::Client& client, const std::string& route, const std::string& access_token,
                            const UploadForm& form) {
    return client.Post(route, bearer(access_token), multipart_body(form),
                                                     multipart_content_type());
}

// curl takes any count other than the one it passed in as a write error and aborts the transfer,
// so the full size is returned.
std::size_t discard_curl_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace corvane::testing
