#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/json.h"

namespace corvane {

// The one error type of the core. Messages are written for the user and shown
// by the page as they are; the kind and the recoverable flag let the page
// decide whether trying again makes sense.
class AppError {
public:
    // Cancelled stands beside the six kinds the page always knew: an upload
    // the user stopped. It is never retried, and its "type" lets the page
    // tell it from a failure. Validation is a value a front end asked the
    // core to keep that it cannot take; its "key" says which one, so a form
    // can point at the field. ProxyAuth is a proxy that wants a user name and
    // password: its "proxy" ("host:port") lets the page ask for the right one,
    // and "refused" tells a first request from credentials the proxy turned down.
    enum class Kind { Auth, Upload, Network, File, Graph, Internal, Cancelled, Validation, ProxyAuth };

    static AppError auth(std::string message, bool recoverable);
    static AppError upload(std::string message, std::string filename, bool recoverable);
    static AppError network(std::string message);
    static AppError file(std::string message, std::string path);
    // "File not found. It may have been moved or deleted.", the one text for a
    // file that is not there, whichever check found it.
    static AppError file_not_found(std::string path);
    static AppError graph(std::string message);
    static AppError internal(std::string message);
    // "Upload cancelled." with the upload's local file name.
    static AppError cancelled(std::string filename);
    static AppError validation(std::string message, std::string key);
    static AppError proxy_sign_in(std::string proxy, bool refused);

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    const std::string& filename() const { return filename_; }
    const std::string& path() const { return path_; }
    const std::string& key() const { return key_; }
    const std::string& proxy() const { return proxy_; }
    bool refused() const { return refused_; }
    bool recoverable() const { return recoverable_; }

    // The text used in log fields and in messages built from another error.
    std::string user_message() const { return message_; }

    // The object a rejected command call carries: "type" first, then the
    // kind's own fields in their fixed order.
    Json to_json() const;

    bool operator==(const AppError&) const = default;

private:
    AppError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
    std::string filename_;
    std::string path_;
    std::string key_;
    std::string proxy_;
    bool recoverable_ = false;
    bool refused_ = false;
};

std::string_view kind_name(AppError::Kind kind);

template <typename T>
using Result = std::expected<T, AppError>;

// Test output and log fields read better with the JSON form.
void PrintTo(const AppError& error, std::ostream* out);

}  // namespace corvane
