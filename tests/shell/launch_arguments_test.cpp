#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/opened_files.h"
#include "desktop/launch_arguments.h"
#include "local_paths.h"

namespace corvane::shell {
namespace {

using ::testing::ElementsAre;

// Whatever the launch names must come out of the core's URL rule as exactly
// the file the user meant.
TEST(LaunchArguments, PlainPathsArriveAsTheFileTheyName) {
    struct Case {
        QString argument;
        std::string path;
    };
    const Case cases[] = {
        {"/home/u/report.pdf", "/home/u/report.pdf"},
        {"notes.md", "/work/dir/notes.md"},
        {"sub/../a b.pdf", "/work/dir/sub/../a b.pdf"},
        {"/tmp/100% #1?.pdf", "/tmp/100% #1?.pdf"},
        {"/tmp/Prüfung – 東京.docx", "/tmp/Prüfung – 東京.docx"},
        {"report:v2.pdf", "/work/dir/report:v2.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const auto urls = opened_urls_from_arguments({c.argument}, QDir("/work/dir"));
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(testing::text_of(local_path_from_url(urls[0])), c.path);
    }
}

TEST(LaunchArguments, UrlsPassAsGivenAndOptionsAreSkipped) {
    const QStringList arguments = {"--webEngineArgs", "-style", "file:///home/u/a%20b.pdf",
                                   "FILE://localhost/x.pdf", "smb://server/share/x.pdf", ""};
    EXPECT_THAT(opened_urls_from_arguments(arguments, QDir("/work")),
                ElementsAre("file:///home/u/a%20b.pdf", "FILE://localhost/x.pdf", "smb://server/share/x.pdf"));
}

}  // namespace
}  // namespace corvane::shell
