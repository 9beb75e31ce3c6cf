#include "text/lower_case.h"

#include <unicode/ucasemap.h>

#include <cstdint>
#include <memory>

#include "text/utf8.h"

namespace corvane {
namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

std::string to_lower_unicode(std::string_view text) {
    const std::string valid = to_valid_utf8(text);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: the user's own (Turkish, say) must not change what matches.
    const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) return valid;

    // Lower-casing can lengthen text; the first pass reports the size it needs.
    std::string lowered(valid.size(), '\0');
    for (int pass = 0; pass < 2; ++pass) {
        status = U_ZERO_ERROR;
        const std::int32_t needed =
            ucasemap_utf8ToLower(map.get(), lowered.data(), static_cast<std::int32_t>(lowered.size()), valid.data(),
                                 static_cast<std::int32_t>(valid.size()), &status);
        lowered.resize(static_cast<std::size_t>(needed));
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
    }
    return U_SUCCESS(status) ? lowered : valid;
}

}  // namespace corvane
