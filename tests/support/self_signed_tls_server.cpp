/*
 * Creates a key and a self-signed certificate, then serves TLS connections one after another on a
 * thread that runs until accept fails, which the destructor brings about. The thread reads the key
 * files and the listener without a lock, so the constructor must have them ready before starting
 * it. While it runs, only the atomic handshake count changes.
 */
#include "self_signed_tls_server.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "child_process.h"
#include "platform/descriptors.h"
#include "raw_http_socket.h"

namespace corvane::testing {
namespace {

struct ContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct ConnectionDeleter {
    void operator()(SSL* connection) const { SSL_free(connection); }
};

// Leaves the key unencrypted (-nodes), so that serve() can load it without a passphrase, and names
// the IP address in subjectAltName, so that the certificate matches the host in base_url().
void make_certificate(const std::string& key, const std::string& certificate) {
    const ChildOutcome made = run_child(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
         "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
        {}, "");
    if (made.exit_code != 0) throw std::runtime_error("SelfSignedTlsServer: openssl req failed: " + made.err);
}

}  // namespace

SelfSignedTlsServer::SelfSignedTlsServer() {
    make_certificate(keys_ / "key.pem", keys_ / "certificate.pem");
    const LoopbackListener listener = listen_on_loopback("SelfSignedTlsServer");
    listener_ = listener.socket;
    port_ = listener.port;
    server_ = std::thread([this] { serve(); });
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
    // Joining before closing keeps the descriptor number from being reused while serve() may still
    // accept on it.
    server_.join();
    ::close(listener_);
}

std::string SelfSignedTlsServer::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

void SelfSignedTlsServer::serve() {
    const std::unique_ptr<SSL_CTX, ContextDeleter> context(SSL_CTX_new(TLS_server_method()));
    if (SSL_CTX_use_certificate_chain_file(context.get(), (keys_ / "certificate.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), (keys_ / "key.pem").c_str(), SSL_FILETYPE_PEM) != 1) {
        return;  // no handshake will be counted, which the test sees
    }
    for (;;) {
        const int socket = platform::accept_closed_on_exec(listener_).release();
        // Any failed accept ends the thread, including the one caused by the shutdown in the
        // destructor.
        if (socket < 0) return;
        const std::unique_ptr<SSL, ConnectionDeleter> connection(SSL_new(context.get()));
        SSL_set_fd(connection.get(), socket);
        // Counted before SSL_accept, so a client that rejects the certificate midway is counted
        // too.
        ++handshakes_;
        if (SSL_accept(connection.get()) == 1) {
            // Sent without reading the request; Content-Length 2 covers the "{}" body.
            const std::string_view answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
            SSL_write(connection.get(), answer.data(), static_cast<int>(answer.size()));
            SSL_shutdown(connection.get());
        }
        ::close(socket);
    }
}

}  // namespace corvane::testing
