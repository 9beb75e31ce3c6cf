// Plays the backend for the upload benchmark: signs anyone in, lists one graph
// and accepts multipart uploads the way the backend answers them. Prints its
// port on the first line of standard output, then serves until killed.
#include <httplib.h>

#include <cstdio>
#include <limits>
#include <string>

int main() {
    httplib::Server server;
    // As the development backend: with Nagle on, an answer written in two
    // pieces waits for the client's delayed acknowledgement, and a connection
    // closed every few requests costs a new handshake; either would be timed
    // as the uploader's own cost.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    server.Post("/api/v1/auth/login", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"access_token":"bench-access","refresh_token":"bench-refresh","expires_in":3600,)"
                             R"("user":{"id":"bench-user","email":"bench@example.com"}})",
                             "application/json");
    });
    server.Get("/api/v1/graphs", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"items":[{"id":"bench-graph","name":"Bench","is_default":true}]})",
                             "application/json");
    });
    server.Post("/api/v1/files/upload", [](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_file("file")) {
            response.status = 400;
            return;
        }
        const httplib::MultipartFormData file = request.get_file_value("file");
        response.status = 201;
        response.set_content(R"({"file_id":"bench-file","original_name":")" + file.filename +
                                 R"(","size_bytes":)" + std::to_string(file.content.size()) + "}",
                             "application/json");
    });
    // Uploads of 50 MB and more are the point.
    server.set_payload_max_length(64 * 1024 * 1024);

    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("%d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
