#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

// One part of a multipart/form-data body, with its quoted parameters unescaped.
struct MultipartPart {
    std::string disposition;  // "form-data"
    std::string name;
    std::optional<std::string> filename;
    std::string content_type;
    std::string content;
};

// Reads a body the way a strict server would (RFC 7578, RFC 2046), so tests
// see what the backend would see. Nothing when the body does not follow the
// boundary announced in `content_type_header`.
std::optional<std::vector<MultipartPart>> read_multipart(std::string_view content_type_header,
                                                        std::string_view body);

}  // namespace corvane::testing
