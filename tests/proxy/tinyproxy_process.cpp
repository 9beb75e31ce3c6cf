/*
 * Runs tinyproxy as a child process for the life of one object. The constructor picks a port,
 * writes the configuration, spawns the program and polls the port until a connection succeeds or
 * ten seconds pass; the destructor stops the child and waits for it.
 */
#include "tinyproxy_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace corvane::testing {
namespace {

constexpr const char* kTinyproxyPath = "/usr/bin/tinyproxy";

sockaddr_in loopback_address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool accepts_connections(int port) {
    const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback_address(port);
    const bool connected = ::connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket_fd);
    return connected;
}

}  // namespace

int unused_loopback_port() {
    const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 makes the kernel choose a free port, which getsockname then reads back. Closing the
    // socket gives the port up, so nothing reserves it for the caller.
    sockaddr_in address = loopback_address(0);
    socklen_t length = sizeof address;
    ::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket_fd);
    return ntohs(address.sin_port);
}

bool TinyproxyProcess::installed() { return ::access(kTinyproxyPath, X_OK) == 0; }

TinyproxyProcess::TinyproxyProcess(std::optional<ProxyAccount> account) : port_(unused_loopback_port()) {
    const std::string config_path = folder_ / "tinyproxy.conf";
    {
        // The inner block closes the stream, so the configuration is fully written before the
        // child starts reading it.
        std::ofstream config(config_path);
        config << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
               << "LogFile \"" << (folder_ / "tinyproxy.log") << "\"\nLogLevel Info\n"
               << "ViaProxyName \"" << kViaName << "\"\n";
        // The two are written unquoted with a space between, so neither may contain white space.
        if (account) config << "BasicAuth " << account->user << ' ' << account->password << '\n';
    }
    // In the foreground, so that it stays the child this object stops.
    const char* arguments[] = {kTinyproxyPath, "-d", "-c", config_path.c_str(), nullptr};
    if (::posix_spawn(&pid_, kTinyproxyPath, nullptr, nullptr, const_cast<char**>(arguments), environ) != 0) {
        pid_ = -1;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The port is tried at least once, and running_ keeps the last result, so it stays false when
    // the deadline passes.
    while (!(running_ = accepts_connections(port_)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TinyproxyProcess::~TinyproxyProcess() {
    // Without a child pid_ is -1, which kill would take as every process it may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child and keeps folder_ in place until it has exited.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string TinyproxyProcess::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string TinyproxyProcess::log() const {
    // The file is opened afresh on each call, and one that cannot be opened gives an empty string.
    std::ifstream in(folder_ / "tinyproxy.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace corvane::testing
