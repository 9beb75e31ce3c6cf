/*
 * Pins down the JSON form of each AppError kind and the messages that shell, libcurl and file
 * system errors turn into. The JSON is compared as text, so the order of the fields counts as well
 * as their values. The conversion tests compare whole AppError objects, which covers the kind and
 * fields along with the message.
 */
#include <gtest/gtest.h>

#include "errors/conversions.h"

namespace corvane {
namespace {

// An error and the exact text it must serialise to, without spaces between the fields.
struct JsonShapeCase {
    AppError error;
    const char* json;
};

// The ProxyAuth rows show that the flag does more than fill the "refused" field: it also selects
// the message. With false the message names the proxy and asks for credentials; with true it says
// that they were refused.
TEST(AppErrorJson, EachKindHasTypeFirstThenItsOwnFieldsInOrder) {
    const JsonShapeCase cases[] = {
        {AppError::auth("Please sign in again.", true),
         R"({"type":"Auth","message":"Please sign in again.","recoverable":true})"},
        {AppError::upload("Upload failed. Try again.", "a.pdf", false),
         R"({"type":"Upload","message":"Upload failed. Try again.","filename":"a.pdf","recoverable":false})"},
        {AppError::network("n"), R"({"type":"Network","message":"n"})"},
        {AppError::file("f", "/tmp/x"), R"({"type":"File","message":"f","path":"/tmp/x"})"},
        {AppError::graph("g"), R"({"type":"Graph","message":"g"})"},
        {AppError::internal("State lock failed"), R"({"type":"Internal","message":"State lock failed"})"},
        {AppError::validation("v", "startAtLogin"), R"({"type":"Validation","message":"v","key":"startAtLogin"})"},
        {AppError::proxy_sign_in("proxy.example:3128", false),
         R"({"type":"ProxyAuth","message":"The proxy proxy.example:3128 asks for a user name and password.",)"
         R"("proxy":"proxy.example:3128","refused":false})"},
        {AppError::proxy_sign_in("proxy.example:3128", true),
         R"({"type":"ProxyAuth","message":"The proxy refused that user name or password.",)"
         R"("proxy":"proxy.example:3128","refused":true})"},
    };
    for (const auto& c : cases) {
        // Parsing the text first would lose the order of the fields, so the dumped strings are
        // compared directly.
        EXPECT_EQ(dump_json(c.error.to_json()), c.json);
    }
}

// A quote, a backslash and a newline each need escaping in JSON. After dumping and parsing, the
// message must equal the original, and user_message() must give it without any escapes.
TEST(AppErrorJson, MessageNeedingEscapesSurvivesTheRoundTrip) {
    const std::string message = "Quote \" backslash \\ newline \n end";
    const Json parsed = Json::parse(dump_json(AppError::graph(message).to_json()));
    EXPECT_EQ(parsed["message"], message);
    EXPECT_EQ(AppError::graph(message).user_message(), message);
}

TEST(ErrorConversions, ShellErrorsBecomeInternalWithPrefix) {
    EXPECT_EQ(from_shell_error("window not found"), AppError::internal("Application error: window not found"));
}

// Failures to resolve, connect or set up TLS count as unreachable, and so does a timeout. Failures
// while data is moving count as interrupted, together with too many redirects and a callback that
// aborts. The prefix of a code does not decide: CURLE_SSL_SHUTDOWN_FAILED belongs to the second
// group, unlike the other CURLE_SSL codes here.
TEST(ErrorConversions, HttpClientErrorsSplitIntoUnreachableAndInterrupted) {
    const std::string unreachable = "Can't reach Corvane. Check your internet connection.";
    const std::string interrupted = "Upload interrupted. Check your connection and try again.";
    const std::pair<CURLcode, std::string> cases[] = {
        {CURLE_OPERATION_TIMEDOUT, unreachable}, {CURLE_COULDNT_CONNECT, unreachable},
        {CURLE_COULDNT_RESOLVE_HOST, unreachable}, {CURLE_COULDNT_RESOLVE_PROXY, unreachable},
        {CURLE_PROXY, unreachable},
        {CURLE_SSL_CONNECT_ERROR, unreachable}, {CURLE_PEER_FAILED_VERIFICATION, unreachable},
        {CURLE_SSL_CIPHER, unreachable}, {CURLE_SSL_ISSUER_ERROR, unreachable},
        {CURLE_SSL_PINNEDPUBKEYNOTMATCH, unreachable}, {CURLE_SSL_INVALIDCERTSTATUS, unreachable},
        {CURLE_SSL_CACERT_BADFILE, unreachable}, {CURLE_SSL_CRL_BADFILE, unreachable},
        {CURLE_SSL_CERTPROBLEM, unreachable}, {CURLE_SSL_CLIENTCERT, unreachable},
        {CURLE_SSL_ENGINE_NOTFOUND, unreachable}, {CURLE_SSL_ENGINE_SETFAILED, unreachable},
        {CURLE_SSL_ENGINE_INITFAILED, unreachable},
        {CURLE_RECV_ERROR, interrupted}, {CURLE_SEND_ERROR, interrupted},
        {CURLE_PARTIAL_FILE, interrupted}, {CURLE_GOT_NOTHING, interrupted},
        {CURLE_WEIRD_SERVER_REPLY, interrupted}, {CURLE_HTTP2_STREAM, interrupted},
        {CURLE_ABORTED_BY_CALLBACK, interrupted}, {CURLE_SSL_SHUTDOWN_FAILED, interrupted},
        {CURLE_TOO_MANY_REDIRECTS, interrupted}, {CURLE_WRITE_ERROR, interrupted},
    };
    for (const auto& [code, message] : cases) {
        // Many rows share a message, so the trace names the curl error.
        SCOPED_TRACE(curl_easy_strerror(code));
        EXPECT_EQ(from_http_error(code), AppError::network(message));
    }
}

// An error code carries no path, so the converted error has an empty one. Codes without a wording
// of their own, such as is_a_directory, get the same general message as io_error.
TEST(ErrorConversions, IoErrorsBecomeFileErrorsWithEmptyPath) {
    const std::pair<std::errc, std::string> cases[] = {
        {std::errc::no_such_file_or_directory, "File not found. It may have been moved or deleted."},
        {std::errc::permission_denied, "Can't read this file. Check its permissions."},
        {std::errc::io_error, "Couldn't read this file."},
        {std::errc::is_a_directory, "Couldn't read this file."},
    };
    for (const auto& [code, message] : cases) {
        SCOPED_TRACE(message);
        const AppError error = from_io_error(std::make_error_code(code));
        EXPECT_EQ(error, AppError::file(message, ""));
        // The key stays in the JSON with an empty string and is not dropped.
        EXPECT_EQ(error.to_json()["path"], "");
    }
}

}  // namespace
}  // namespace corvane
