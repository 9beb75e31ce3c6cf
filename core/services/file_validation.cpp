/*
 * Decides whether a local file may be uploaded and which content type it gets, using one table
 * keyed by lower-case extension. Validation looks at the metadata, then the size, then the
 * extension, and stops at the first failure, so an empty file of an unsupported type is reported
 * as empty. ZIP has no row in the table and is recognised by a check of its own. Nothing is
 * remembered between calls.
 */
#include "services/file_validation.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <system_error>
#include <utility>

#include "errors/conversions.h"
#include "files/path_extension.h"
#include "text/lower_case.h"

namespace corvane::upload_service {
namespace {

// The accepted extensions are exactly the keys of this table.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kContentTypes{{
    {"pdf", "application/pdf"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"doc", "application/msword"},
    {"txt", "text/plain"},
    {"md", "text/markdown"},
    {"csv", "text/csv"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"html", "text/html"},
    {"epub", "application/epub+zip"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"tiff", "image/tiff"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"m4a", "audio/m4a"},
    {"mp4", "video/mp4"},
    {"mov", "video/quicktime"},
    {"webm", "video/webm"},
}};

// The comparison is exact, so the caller must lower the extension first: "pdf" is found, "PDF" is
// not. The returned view points at a string literal and stays valid for the whole run.
std::optional<std::string_view> content_type_of_extension(std::string_view lower_case_extension) {
    for (const auto& [extension, content_type] : kContentTypes) {
        if (extension == lower_case_extension) return content_type;
    }
    return std::nullopt;
}

Result<std::uint64_t> size_from_metadata(const LocalPath& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::unexpected(from_io_error({errno, std::generic_category()}));
    return static_cast<std::uint64_t>(info.st_size);
}

// Adding one byte less than a megabyte before the division rounds up. For 52,428,801 bytes, one
// over the limit, this gives 51; rounding down would tell the user that 50 MB exceeds a maximum of
// 50 MB.
std::uint64_t whole_megabytes_rounded_up(std::uint64_t bytes) { return (bytes + 1024 * 1024 - 1) / (1024 * 1024); }

}  // namespace

Result<std::uint64_t> validate_file(const LocalPath& file) {
    const std::string& path = file.text();
    // Whatever made this first look fail, the user is told that the file was not found; a failure
    // of the second look keeps its own converted system error.
    if (!size_from_metadata(file)) return std::unexpected(AppError::file_not_found(path));
    // Asked again, as the file may vanish in between; only this second answer
    // is trusted for the size.
    const Result<std::uint64_t> size = size_from_metadata(file);
    if (!size) return std::unexpected(size.error());
    if (const Result<void> allowed = validate_size(*size, path); !allowed) return std::unexpected(allowed.error());
    const std::string extension = to_lower_unicode(path_extension(path));
    if (!content_type_of_extension(extension)) {
        return std::unexpected(
            AppError::file("." + extension + " files aren't supported. Try PDF, DOCX, or images.", path));
    }
    return *size;
}

Result<void> validate_size(std::uint64_t size, const std::string& path) {
    if (size == 0) return std::unexpected(AppError::file("This file is empty.", path));
    // A file of exactly kMaxUploadBytes passes.
    if (size > kMaxUploadBytes) {
        return std::unexpected(AppError::file("This file is too large (" +
                                                  std::to_string(whole_megabytes_rounded_up(size)) +
                                                  " MB). Maximum size is 50 MB.",
                                              path));
    }
    return {};
}

std::span<const std::pair<std::string_view, std::string_view>> accepted_file_types() { return kContentTypes; }

std::optional<std::string_view> content_type_for(std::string_view path) {
    return content_type_of_extension(to_lower_unicode(path_extension(path)));
}

bool is_zip_path(std::string_view path) {
    const std::string extension = path_extension(path);
    constexpr std::string_view kZip = "zip";
    // Keeps the index below within the extension, and turns away longer ones such as "zipx".
    if (extension.size() != kZip.size()) return false;
    for (std::size_t i = 0; i < kZip.size(); ++i) {
        const char c = extension[i];
        // Lowers ASCII letters only, so "ZIP" and "Zip" match while a character outside ASCII
        // cannot.
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kZip[i]) return false;
    }
    return true;
}

// The ZIP check is needed beside the table lookup, which finds nothing for "zip" and would leave
// archives behind.
bool is_taken_from_folder(std::string_view name) { return is_zip_path(name) || content_type_for(name).has_value(); }

}  // namespace corvane::upload_service
