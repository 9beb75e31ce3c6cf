#include "text/lower_case.h"

#include <glib.h>

#include <memory>

#include "text/utf8.h"

namespace corvane {

std::string to_lower_unicode(std::string_view text) {
    // GLib's case mapping reads past invalid sequences in unspecified ways.
    const std::string valid = to_valid_utf8(text);
    std::unique_ptr<gchar, decltype(&g_free)> lowered(
        g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size())), &g_free);
    return lowered ? std::string(lowered.get()) : std::string();
}

}  // namespace corvane
