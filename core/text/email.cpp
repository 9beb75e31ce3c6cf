#include "text/email.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace corvane {
namespace {

std::string_view trim_white_space(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (!u_isUWhiteSpace(c)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (!u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The root locale, not the user's: under a Turkish locale "I" would become a
// dotless "ı" and the address would change.
std::string to_lower_case(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) return std::string(text);

    // Lower-casing can lengthen text (one "İ" becomes two code points); a first
    // pass with a little room is usually enough, else the second gets the size.
    std::string lowered(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const std::int32_t needed =
            ucasemap_utf8ToLower(map.get(), lowered.data(), static_cast<std::int32_t>(lowered.size()), text.data(),
                                 static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            lowered.resize(static_cast<std::size_t>(needed));
            continue;
        }
        if (U_FAILURE(status)) return std::string(text);
        lowered.resize(static_cast<std::size_t>(needed));
        return lowered;
    }
    return std::string(text);
}

}  // namespace

std::string normalise_email(std::string_view typed) { return to_lower_case(trim_white_space(typed)); }

std::string_view email_domain(std::string_view email) {
    const std::size_t at = email.find('@');
    if (at == std::string_view::npos) return "unknown";
    const std::string_view rest = email.substr(at + 1);
    return rest.substr(0, rest.find('@'));
}

}  // namespace corvane
