/*
 * Wraps one file in a multipart/form-data body while leaving the file's bytes where they are. The
 * media type is checked first, then the part's headers are built, and only then is a boundary
 * chosen, because it must occur in neither the headers nor the content. The request's header
 * value, the preamble and the epilogue are all derived from that one boundary.
 */
#include "services/multipart_form.h"

#include <algorithm>
#include <functional>
#include <random>

namespace corvane {
namespace {

// The token characters of RFC 9110, the only ones a type or subtype may use.
bool is_token(std::string_view text) {
    constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::ranges::all_of(text, [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kSpecials.find(c) != std::string_view::npos;
    });
}

bool is_media_type(std::string_view media_type) {
    const std::size_t slash = media_type.find('/');
    // A second slash, as in "a/b/c", ends up in the subtype and fails there, since a slash is no
    // token character. Parameters fail too: "text/plain; charset=utf-8" breaks on the semicolon.
    return slash != std::string_view::npos && is_token(media_type.substr(0, slash)) &&
           is_token(media_type.substr(slash + 1));
}

bool occurs_in(std::string_view needle, std::string_view haystack) {
    return std::search(haystack.begin(), haystack.end(),
                       std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) != haystack.end();
}

}  // namespace

std::string random_boundary() {
    static constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // One generator per thread, seeded on first use, so concurrent callers share no state and need
    // no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // Both ends of the distribution are inclusive, hence the last index and not the size.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string boundary = "corvane-";
    for (int i = 0; i < 32; ++i) boundary.push_back(kAlphabet[pick(generator)]);
    return boundary;
}

std::string quote_form_parameter(std::string_view value) {
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.push_back('"');
    for (char c : value) {
        if (c == '\\' || c == '"' || c == '\r' || c == '\n') quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

Result<SingleFileForm> encode_single_file_form(std::string_view field_name, std::string_view file_name,
                                               std::string_view media_type, std::string_view content,
                                               const BoundarySource& next_boundary) {
    if (!is_media_type(media_type)) {
        return std::unexpected(upload_preparation_failed());
    }
    const std::string headers = "Content-Disposition: form-data; name=" + quote_form_parameter(field_name) +
                                "; filename=" + quote_form_parameter(file_name) + "\r\nContent-Type: " +
                                std::string(media_type) + "\r\n\r\n";
    // The loop ends only when a candidate fits, so a source has to vary its answers.
    std::string boundary = next_boundary();
    while (occurs_in(boundary, content) || occurs_in(boundary, headers)) boundary = next_boundary();

    return SingleFileForm{
        .content_type = "multipart/form-data; boundary=" + boundary,
        .preamble = "--" + boundary + "\r\n" + headers,
        .epilogue = "\r\n--" + boundary + "--\r\n",
    };
}

}  // namespace corvane
