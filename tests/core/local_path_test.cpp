#include <gtest/gtest.h>

#include <string>

#include "files/local_path.h"

namespace corvane {
namespace {

using namespace std::string_literals;

TEST(LocalPathFromOutside, RefusesWhatNoFileCanBeNamedAsAFileThatIsNotThere) {
    // Each would be cut short at the NUL by the file system and so name
    // another file than the one it spells out.
    for (const std::string& text : {""s, "/x/secret.txt\0.pdf"s, "report.docx\0.zip"s, "\0"s, "/a\0"s}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(LocalPath::from_outside(text), std::unexpected(AppError::file_not_found(text)));
    }
}

TEST(LocalPathFromOutside, KeepsEveryOtherTextExactlyAsGiven) {
    // Local names are bytes: neither UTF-8, nor existence, nor an absolute
    // form is asked of them here; validation and the file system judge those.
    for (const std::string& text : {"/tmp/report.pdf"s, "notes.txt"s, " "s, "/tmp/caf\xE9.txt"s, "/no/such/file"s,
                                   "../a/./b/"s, "/tmp/line\nbreak.pdf"s}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const Result<LocalPath> path = LocalPath::from_outside(text);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->text(), text);
    }
}

}  // namespace
}  // namespace corvane
