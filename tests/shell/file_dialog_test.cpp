/*
 * Covers the two conversions around the file dialog, without opening one: the page's JSON into
 * FileDialogOptions, and the chosen paths back into JSON for the page.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "desktop/file_dialog.h"

namespace corvane::shell {
namespace {

TEST(FileDialogOptions, ReadsWhatThePageAsksFor) {
    const Json options = Json::parse(R"({"multiple": true, "directory": false,
        "filters": [{"name": "Documents and archives", "extensions": ["pdf", "docx", "zip"]}]})");
    const FileDialogOptions read = file_dialog_options_from(options);
    EXPECT_TRUE(read.multiple);
    EXPECT_FALSE(read.directory);
    ASSERT_EQ(read.filters.size(), 1u);
    EXPECT_EQ(name_filter(read.filters[0]), "Documents and archives (*.pdf *.docx *.zip)");
}

TEST(FileDialogOptions, MalformedValuesFallBackToAPlainSingleFileDialog) {
    // Wrong types are not coerced: "yes" and 1 both leave their flag false. In the last case each
    // of the three filters is dropped, for having no extensions, an empty list or not being an
    // object.
    const char* cases[] = {
        "null",
        "[]",
        R"({"multiple": "yes", "directory": 1})",
        R"({"filters": "pdf"})",
        R"({"filters": [{"name": "Nothing"}, {"name": "Empty", "extensions": []}, 7]})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const FileDialogOptions read = file_dialog_options_from(Json::parse(text));
        EXPECT_FALSE(read.multiple);
        EXPECT_FALSE(read.directory);
        EXPECT_TRUE(read.filters.empty());
    }
}

TEST(FileDialogResult, IsNullOnePathOrAList) {
    struct Case {
        QStringList chosen;
        bool multiple;
        Json expected;
    };
    // The shape follows the multiple flag and not the number of paths: one path gives a string
    // when it is false and an array of one when it is true. An empty choice gives null either way.
    const Case cases[] = {
        {{}, true, nullptr},
        {{}, false, nullptr},
        {{"/home/u/a b.pdf"}, false, "/home/u/a b.pdf"},
        {{"/home/u/a.pdf"}, true, Json::array({"/home/u/a.pdf"})},
        {{"/x/ü.pdf", "/x/b.zip"}, true, Json::array({"/x/ü.pdf", "/x/b.zip"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.join(',').toStdString());
        EXPECT_EQ(file_dialog_result(c.chosen, c.multiple), c.expected);
    }
}

}  // namespace
}  // namespace corvane::shell
