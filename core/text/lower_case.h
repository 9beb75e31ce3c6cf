#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Full Unicode lower-case mapping (one character may become several), so that
// "PDF", "Pdf" and "pdf" compare equal and so do their non-Latin cousins.
// Text that is not valid UTF-8 is mapped after its invalid sequences become U+FFFD.
std::string to_lower_unicode(std::string_view text);

}  // namespace corvane
