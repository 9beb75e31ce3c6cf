/*
 * Brings a typed address to one comparable form, and picks out the domain part of an address.
 */
#include "text/email.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "text/lower_case.h"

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
        // Ill-formed bytes decode to a negative value, which is not white space, so trimming stops
        // there and leaves them in place.
        if (!u_isUWhiteSpace(c)) break;
        start = next;
    }
    std::int32_t end = length;
    // Stopping at start leaves an empty view for text that is all white space.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (!u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

std::string normalise_email(std::string_view typed) { return to_lower_unicode(trim_white_space(typed)); }

std::string_view email_domain(std::string_view email) {
    const std::size_t at = email.find('@');
    if (at == std::string_view::npos) return "unknown";
    const std::string_view rest = email.substr(at + 1);
    // Ends at a second '@' if there is one: "a@b@c" gives "b" and "a@b" gives "b". The result
    // points into the caller's text.
    return rest.substr(0, rest.find('@'));
}

}  // namespace corvane
