/*
 * Splits a multipart/form-data body at the boundary its header announces. read_multipart walks
 * from delimiter to delimiter, read_part separates the headers of each piece from its content, and
 * read_disposition picks out the name and filename. A breach found at any level makes the whole
 * result nullopt, so a caller never gets a partial list.
 */
#include "multipart_reader.h"

namespace corvane::testing {
namespace {

// Parses `name="value"` pairs after the disposition type, undoing backslash escapes.
bool read_disposition(std::string_view value, MultipartPart& part) {
    // In `form-data; name="a"` the semicolon is at 9, so the type is the first nine characters.
    // The key then starts at 11, the equals sign is at 15 and the text begins at 17.
    std::size_t at = value.find(';');
    part.disposition = std::string(value.substr(0, at));
    while (at != std::string_view::npos) {
        ++at;
        while (at < value.size() && value[at] == ' ') ++at;
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos || equals + 1 >= value.size() || value[equals + 1] != '"') return false;
        const std::string key(value.substr(at, equals - at));
        std::string text;
        std::size_t i = equals + 2;
        for (; i < value.size() && value[i] != '"'; ++i) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the value.
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            text.push_back(value[i]);
        }
        if (i >= value.size()) return false;  // unterminated quoted string
        // Other keys are parsed but dropped; a repeated key keeps its last value.
        if (key == "name") part.name = text;
        if (key == "filename") part.filename = text;
        // Starts behind the closing quote, so a semicolon inside a value does not split it.
        at = value.find(';', i + 1);
    }
    return true;
}

std::optional<MultipartPart> read_part(std::string_view raw) {
    // Escaped CR and LF each follow a backslash, so they never form a line end.
    const std::size_t headers_end = raw.find("\r\n\r\n");
    if (headers_end == std::string_view::npos) return std::nullopt;
    MultipartPart part;
    // Only the first blank line separates; later ones belong to the content.
    part.content = std::string(raw.substr(headers_end + 4));
    std::string_view headers = raw.substr(0, headers_end);
    while (!headers.empty()) {
        const std::size_t end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
        const std::size_t colon = line.find(": ");
        // Holds for headers that are otherwise ignored, too.
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 2);
        if (name == "Content-Disposition" && !read_disposition(value, part)) return std::nullopt;
        if (name == "Content-Type") part.content_type = std::string(value);
    }
    return part;
}

}  // namespace

std::optional<std::vector<MultipartPart>> read_multipart(std::string_view content_type_header,
                                                        std::string_view body) {
    constexpr std::string_view kPrefix = "multipart/form-data; boundary=";
    if (!content_type_header.starts_with(kPrefix)) return std::nullopt;
    // Everything after the prefix is the boundary, quotes or further parameters included.
    const std::string delimiter = "--" + std::string(content_type_header.substr(kPrefix.size()));
    if (!body.starts_with(delimiter + "\r\n")) return std::nullopt;

    std::vector<MultipartPart> parts;
    std::size_t start = delimiter.size() + 2;
    // The line end before a delimiter belongs to the delimiter. Content "a\r\n" is therefore
    // followed by a second line end, and keeps its own.
    const std::string separator = "\r\n" + delimiter;
    for (;;) {
        const std::size_t end = body.find(separator, start);
        if (end == std::string_view::npos) return std::nullopt;
        std::optional<MultipartPart> part = read_part(body.substr(start, end - start));
        if (!part) return std::nullopt;
        parts.push_back(*std::move(part));
        const std::string_view after = body.substr(end + separator.size());
        // After the closing dashes, one line end at most may follow.
        if (after == "--\r\n" || after == "--") return parts;
        if (!after.starts_with("\r\n")) return std::nullopt;
        start = end + separator.size() + 2;
    }
}

}  // namespace corvane::testing
