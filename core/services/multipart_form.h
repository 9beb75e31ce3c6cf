#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace corvane {

// A multipart/form-data body (RFC 7578) with one file part, split so that the
// file's bytes are never copied: send `preamble`, the content, then `epilogue`.
struct SingleFileForm {
    std::string content_type;  // "multipart/form-data; boundary=…", the request's header value
    std::string preamble;      // boundary line and the part's headers
    std::string epilogue;      // closing boundary
};

// Returns a fresh boundary candidate on every call.
using BoundarySource = std::function<std::string()>;

std::string random_boundary();

// The failure of an upload request that cannot be put together.
inline AppError upload_preparation_failed() { return AppError::internal("Couldn't prepare this file for upload."); }

// The one part: `field_name` and `file_name` as quoted parameters of its
// Content-Disposition, `media_type` as its Content-Type. Boundaries that occur
// in the content or the headers are passed over for the next candidate. A media
// type that is not a plain type/subtype pair cannot be written into a header
// and fails as upload_preparation_failed().
Result<SingleFileForm> encode_single_file_form(std::string_view field_name, std::string_view file_name,
                                               std::string_view media_type, std::string_view content,
                                               const BoundarySource& next_boundary = random_boundary);

// Inside a quoted parameter: a backslash before \, ", CR and LF; every other
// byte, non-ASCII included, as it is.
std::string quote_form_parameter(std::string_view value);

}  // namespace corvane
