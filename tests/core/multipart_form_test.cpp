/*
 * Checks how one file is wrapped as a multipart form. The encoder returns a content type, a
 * preamble and an epilogue, and the body is the preamble, the unchanged content and the epilogue
 * joined in that order. One test reads such a body back; the others pin down parameter quoting,
 * the choice of boundary and the refusal of bad media types.
 */
#include <gtest/gtest.h>

#include <deque>

#include "multipart_reader.h"
#include "services/multipart_form.h"

namespace corvane {
namespace {

TEST(MultipartForm, QuotesOnlyBackslashQuoteCarriageReturnAndLineFeed) {
    // In the fourth case CR and LF stay in the value, each with a backslash of its own before it.
    // Tabs, UTF-8 and even the stray byte FF pass unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain.pdf", R"("plain.pdf")"},
        {R"(say "hi".pdf)", R"("say \"hi\".pdf")"},
        {R"(back\slash.pdf)", R"("back\\slash.pdf")"},
        {"two\r\nlines.pdf", "\"two\\\r\\\nlines.pdf\""},
        {"tab\tand na\xC3\xAFve \xFF.pdf", "\"tab\tand na\xC3\xAFve \xFF.pdf\""},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(quote_form_parameter(value), expected);
}

TEST(MultipartForm, ReadsBackAsOneFilePartWithTheExactBytes) {
    // The length is explicit because a bare literal would convert to an empty string at its
    // leading NUL. 28 covers the 27 characters and the terminator, so the content ends in a NUL
    // too.
    const std::string content("\0binary\r\n--not a boundary\r\n", 28);
    const auto form = encode_single_file_form("file", "a\"b.pdf", "application/pdf", content);
    ASSERT_TRUE(form);
    const auto parts = testing::read_multipart(form->content_type, form->preamble + content + form->epilogue);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].disposition, "form-data");
    EXPECT_EQ((*parts)[0].name, "file");
    EXPECT_EQ((*parts)[0].filename, "a\"b.pdf");
    EXPECT_EQ((*parts)[0].content_type, "application/pdf");
    EXPECT_EQ((*parts)[0].content, content);
}

TEST(MultipartForm, PassesOverBoundariesFoundInTheContentOrTheHeaders) {
    // The first candidate occurs in the content and the second in the filename header, so only the
    // third can delimit the part.
    std::deque<std::string> candidates{"in-content", "in-name", "fresh"};
    const auto next = [&] {
        std::string candidate = candidates.front();
        candidates.pop_front();
        return candidate;
    };
    const auto form = encode_single_file_form("file", "in-name.txt", "text/plain", "xx in-content xx", next);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->content_type, "multipart/form-data; boundary=fresh");
    EXPECT_TRUE(form->preamble.starts_with("--fresh\r\n"));
    // The leading CRLF belongs to the delimiter, not to the file.
    EXPECT_EQ(form->epilogue, "\r\n--fresh--\r\n");
}

TEST(MultipartForm, EveryFormGetsItsOwnBoundary) {
    const auto first = encode_single_file_form("file", "a.txt", "text/plain", "x");
    const auto second = encode_single_file_form("file", "a.txt", "text/plain", "x");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->content_type, second->content_type);
}

TEST(MultipartForm, RefusesAMediaTypeThatCannotBeAHeader) {
    for (std::string_view media_type : {"", "text", "text/", "/plain", "text/plain\r\nX-Evil: 1", "te xt/plain"}) {
        SCOPED_TRACE(media_type);
        EXPECT_EQ(encode_single_file_form("file", "a.txt", media_type, "x"),
                  std::unexpected(AppError::internal("Couldn't prepare this file for upload.")));
    }
}

}  // namespace
}  // namespace corvane
