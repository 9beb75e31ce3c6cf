/*
 * Builds the core's errors and turns them into the JSON the page receives. The factories set the
 * kind and message through the private constructor, then the fields that belong to that kind; the
 * rest keep their defaults. to_json switches on the same kind to choose which fields go out, so a
 * field newly set in a factory reaches the page only if its case there writes it.
 */
#include "errors/app_error.h"

#include <ostream>

namespace corvane {

AppError AppError::auth(std::string message, bool recoverable) {
    AppError error(Kind::Auth, std::move(message));
    error.recoverable_ = recoverable;
    return error;
}

AppError AppError::upload(std::string message, std::string filename, bool recoverable) {
    AppError error(Kind::Upload, std::move(message));
    error.filename_ = std::move(filename);
    error.recoverable_ = recoverable;
    return error;
}

AppError AppError::network(std::string message) { return AppError(Kind::Network, std::move(message)); }

AppError AppError::file(std::string message, std::string path) {
    AppError error(Kind::File, std::move(message));
    error.path_ = std::move(path);
    return error;
}

AppError AppError::file_not_found(std::string path) {
    // Has the same File kind as other file errors, so only the message tells them apart.
    return file("File not found. It may have been moved or deleted.", std::move(path));
}

AppError AppError::graph(std::string message) { return AppError(Kind::Graph, std::move(message)); }

AppError AppError::internal(std::string message) { return AppError(Kind::Internal, std::move(message)); }

AppError AppError::cancelled(std::string filename) {
    AppError error(Kind::Cancelled, "Upload cancelled.");
    error.filename_ = std::move(filename);
    return error;
}

AppError AppError::validation(std::string message, std::string key) {
    AppError error(Kind::Validation, std::move(message));
    error.key_ = std::move(key);
    return error;
}

AppError AppError::proxy_sign_in(std::string proxy, bool refused) {
    AppError error(Kind::ProxyAuth, refused ? "The proxy refused that user name or password."
                                            : "The proxy " + proxy + " asks for a user name and password.");
    // Moved only now, as the message above still reads the proxy. The refused wording leaves the
    // proxy out, but the field is set either way.
    error.proxy_ = std::move(proxy);
    error.refused_ = refused;
    return error;
}

std::string_view kind_name(AppError::Kind kind) {
    switch (kind) {
    case AppError::Kind::Auth: return "Auth";
    case AppError::Kind::Upload: return "Upload";
    case AppError::Kind::Network: return "Network";
    case AppError::Kind::File: return "File";
    case AppError::Kind::Graph: return "Graph";
    case AppError::Kind::Internal: return "Internal";
    case AppError::Kind::Cancelled: return "Cancelled";
    case AppError::Kind::Validation: return "Validation";
    case AppError::Kind::ProxyAuth: return "ProxyAuth";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new kind lacks its case.
    return "Internal";
}

Json AppError::to_json() const {
    Json json;
    json["type"] = kind_name(kind_);
    json["message"] = message_;
    switch (kind_) {
    case Kind::Auth: json["recoverable"] = recoverable_; break;
    case Kind::Upload:
        json["filename"] = filename_;
        json["recoverable"] = recoverable_;
        break;
    case Kind::File: json["path"] = path_; break;
    case Kind::Cancelled: json["filename"] = filename_; break;
    case Kind::Validation: json["key"] = key_; break;
    case Kind::ProxyAuth:
        json["proxy"] = proxy_;
        json["refused"] = refused_;
        break;
    // These carry type and message alone; recoverable stays false in the object but is not sent.
    case Kind::Network:
    case Kind::Graph:
    case Kind::Internal: break;
    }
    return json;
}

void PrintTo(const AppError& error, std::ostream* out) { *out << error.to_json().dump(); }

}  // namespace corvane
