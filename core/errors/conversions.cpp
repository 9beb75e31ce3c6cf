#include "errors/conversions.h"

#include <string>

namespace corvane {

AppError from_shell_error(std::string_view shell_error_text) {
    return AppError::internal("Application error: " + std::string(shell_error_text));
}

bool is_timeout_or_connect_failure(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    // A handshake or certificate that fails (a captive portal, an intercepting
    // proxy, a clock far off) means no secure connection was ever made.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CACERT_BADFILE:
        return true;
    default:
        return false;
    }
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
