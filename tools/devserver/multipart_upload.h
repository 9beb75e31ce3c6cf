#pragma once

#include <httplib.h>

#include <expected>
#include <string>
#include <string_view>

namespace corvane::devserver {

// The one file of an upload request, borrowed from the request.
struct ReceivedFile {
    std::string name;
    std::string content_type;
    std::string_view content;
};

// Accepts what the client sends: a multipart form with exactly one part,
// named "file", that carries a file name. Fails with the reason, for a 400.
std::expected<ReceivedFile, std::string> file_from_upload_form(const httplib::Request& request);

// The client writes a backslash before a backslash, a double quote, CR or LF
// inside the quoted file name; the form parser hands the name over raw.
std::string unescape_quoted_file_name(std::string_view escaped);

}  // namespace corvane::devserver
