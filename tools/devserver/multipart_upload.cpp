/*
 * Checks the shape of an upload form, then hands out its single file with the name unescaped.
 */
#include "multipart_upload.h"

namespace corvane::devserver {

std::expected<ReceivedFile, std::string> file_from_upload_form(const httplib::Request& request) {
    if (!request.is_multipart_form_data()) return std::unexpected("expected a multipart/form-data body");
    // Parts are counted before names are checked, so two parts both named "file" are refused too.
    if (request.files.size() != 1) {
        return std::unexpected("expected exactly one form part, got " + std::to_string(request.files.size()));
    }
    const auto& [field_name, part] = *request.files.begin();
    if (field_name != "file") return std::unexpected("expected the form part to be named \"file\"");
    if (part.filename.empty()) return std::unexpected("expected the form part to carry a file name");
    // The content is a view into the request's part, so the request must outlive the result.
    return ReceivedFile{unescape_quoted_file_name(part.filename), part.content_type, part.content};
}

std::string unescape_quoted_file_name(std::string_view escaped) {
    std::string name;
    name.reserve(escaped.size());
    for (std::size_t index = 0; index < escaped.size(); ++index) {
        // Skips the backslash and keeps what follows: a\"b becomes a"b. A lone backslash at the
        // end stays.
        if (escaped[index] == '\\' && index + 1 < escaped.size()) ++index;
        name += escaped[index];
    }
    return name;
}

}  // namespace corvane::devserver
