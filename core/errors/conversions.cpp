#include "errors/conversions.h"

#include <algorithm>
#include <array>
#include <string>

namespace corvane {
namespace {

// The transport failures that mean no connection was made, or no secure one:
// the server was never reached, or a handshake or certificate failed (a
// captive portal, an intercepting proxy, a clock far off, TLS files that
// cannot be used). Every other failure broke a transfer that had started.
constexpr std::array kNoConnectionMade{
    CURLE_OPERATION_TIMEDOUT,
    CURLE_COULDNT_CONNECT,
    CURLE_COULDNT_RESOLVE_HOST,
    CURLE_COULDNT_RESOLVE_PROXY,
    CURLE_PROXY,
    CURLE_SSL_CONNECT_ERROR,
    CURLE_PEER_FAILED_VERIFICATION,
    CURLE_SSL_CIPHER,
    CURLE_SSL_ISSUER_ERROR,
    CURLE_SSL_PINNEDPUBKEYNOTMATCH,
    CURLE_SSL_INVALIDCERTSTATUS,
    CURLE_SSL_CACERT_BADFILE,
    CURLE_SSL_CRL_BADFILE,
    CURLE_SSL_CERTPROBLEM,
    CURLE_SSL_CLIENTCERT,
    CURLE_SSL_ENGINE_NOTFOUND,
    CURLE_SSL_ENGINE_SETFAILED,
    CURLE_SSL_ENGINE_INITFAILED,
};

}  // namespace

AppError from_shell_error(std::string_view shell_error_text) {
    return AppError::internal("Application error: " + std::string(shell_error_text));
}

bool is_timeout_or_connect_failure(CURLcode code) {
    return std::ranges::find(kNoConnectionMade, code) != kNoConnectionMade.end();
}

AppError from_http_error(CURLcode code) {
    if (is_timeout_or_connect_failure(code)) {
        return AppError::network("Can't reach Corvane. Check your internet connection.");
    }
    return AppError::network("Upload interrupted. Check your connection and try again.");
}

AppError from_io_error(std::error_code error) {
    if (error == std::errc::no_such_file_or_directory) {
        return AppError::file_not_found("");
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return AppError::file("Can't read this file. Check its permissions.", "");
    }
    return AppError::file("Couldn't read this file.", "");
}

}  // namespace corvane
