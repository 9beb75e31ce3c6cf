// Feeds arbitrary text to the rule that turns an opened URL into a local path.
// Whatever it accepts must be an absolute path without NUL, and spelling that
// path out again as a file URL must lead back to the same path.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/opened_files.h"

namespace {

std::string as_file_url(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

[[noreturn]] void broken(const char* what, std::string_view url) {
    std::fprintf(stderr, "%s for URL of %zu bytes\n", what, url.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const std::optional<corvane::LocalPath> path = corvane::local_path_from_url(url);
    if (!path) return 0;
    const std::string& text = path->text();
    if (!text.starts_with('/')) broken("a relative path", url);
    if (text.find('\0') != std::string::npos) broken("a path with NUL", url);
    if (corvane::local_path_from_url(as_file_url(text)) != path) broken("no round trip", url);
    return 0;
}
