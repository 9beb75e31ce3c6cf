/*
 * Checks the reading of the command line as plain functions, without starting the program.
 * read_launch_arguments sorts arguments into an action, files, a hidden flag and a problem;
 * opened_urls_from_files turns file names into the URLs handed to the core. The path test feeds
 * those URLs to local_path_from_url, so both sides must agree on the encoding.
 */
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
    // Relative names are joined to the directory without tidying: "sub/../a b.pdf" keeps its "..",
    // because dropping it would name another file if sub were a symbolic link. "%", "#" and "?"
    // must be encoded to survive as part of a name, and "report:v2.pdf" must not pass for a URL
    // with the scheme "report".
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
        // The directory is passed in, so the result does not depend on where the tests run.
        const auto urls = opened_urls_from_files({c.argument}, QDir("/work/dir"));
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(testing::text_of(local_path_from_url(urls[0])), c.path);
    }
}

TEST(LaunchArguments, UrlsPassAsGiven) {
    // The text must come back unchanged: "%20" is not encoded again to "%2520", and the capitals
    // in "FILE" stay.
    const QStringList files = {"file:///home/u/a%20b.pdf", "FILE://localhost/x.pdf", "smb://server/share/x.pdf"};
    EXPECT_THAT(opened_urls_from_files(files, QDir("/work")),
                ElementsAre("file:///home/u/a%20b.pdf", "FILE://localhost/x.pdf", "smb://server/share/x.pdf"));
}

using Action = LaunchRequest::Action;

TEST(LaunchArguments, ReadsWhatTheLaunchAsksFor) {
    struct Case {
        QStringList arguments;
        Action action;
        QStringList files;
        // Cases that leave this out expect the flag to be off.
        bool hidden = false;
    };
    // Help and version drop the files given beside them, and an empty argument is skipped.
    // "-platform" takes the next argument as its value, while "-style=fusion" carries its own.
    // "--webEngineArgs" takes everything after it, so "a.pdf" before it is a file and "b.pdf"
    // behind it is not.
    const Case cases[] = {
        {{}, Action::Run, {}},
        // At login: in the tray, and still able to hand over files.
        {{"--hidden"}, Action::Run, {}, true},
        {{"a.pdf", "--hidden"}, Action::Run, {"a.pdf"}, true},
        {{"--", "--hidden"}, Action::Run, {"--hidden"}},
        {{"a.pdf", "", "file:///b.pdf"}, Action::Run, {"a.pdf", "file:///b.pdf"}},
        {{"--version"}, Action::ShowVersion, {}},
        {{"a.pdf", "--help", "b.pdf"}, Action::ShowHelp, {}},
        {{"-h"}, Action::ShowHelp, {}},
        // Qt reads its own options and their values; they are neither files nor refused.
        {{"-platform", "offscreen", "a.pdf"}, Action::Run, {"a.pdf"}},
        {{"--style", "fusion", "-reverse", "a.pdf"}, Action::Run, {"a.pdf"}},
        {{"-style=fusion", "a.pdf"}, Action::Run, {"a.pdf"}},
        {{"a.pdf", "--webEngineArgs", "--remote-debugging-port=9222", "b.pdf"}, Action::Run, {"a.pdf"}},
        // After "--" a name that starts with "-" is a file like any other.
        {{"--", "-notes.md", "--version"}, Action::Run, {"-notes.md", "--version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const LaunchRequest request = read_launch_arguments(c.arguments);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.files, c.files);
        EXPECT_EQ(request.hidden, c.hidden);
    }
}

TEST(LaunchArguments, RefusesWhatItDoesNotKnowAndSaysWhat) {
    struct Case {
        QStringList arguments;
        QString problem;
    };
    // The spelling has to fit the option: "-version" lacks a dash, and "--reverse=yes" gives a
    // value to an option that takes none. A "-platform" at the end is known but incomplete, so it
    // gets a message of its own.
    const Case cases[] = {
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"a.pdf", "-x"}, "unknown option '-x'"},
        {{"-"}, "unknown option '-'"},
        {{"-version"}, "unknown option '-version'"},
        {{"--reverse=yes"}, "unknown option '--reverse=yes'"},
        {{"a.pdf", "-platform"}, "option '-platform' needs a value"},
        // An unknown option wins over a later question, so a typo is never silent.
        {{"--hlep", "--help"}, "unknown option '--hlep'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const LaunchRequest request = read_launch_arguments(c.arguments);
        EXPECT_EQ(request.action, Action::Refuse);
        EXPECT_EQ(request.problem, c.problem);
        // A refused launch hands over no files, even when "a.pdf" came before the bad option.
        EXPECT_EQ(request.files, QStringList{});
    }
}

TEST(LaunchArguments, AnswersNameTheProgramItsOptionsAndItsEnvironment) {
    EXPECT_EQ(version_text(), "Corvane 1.0.0\n");
    const QString help = help_text();
    // The help is searched for the words a user needs, which leaves its wording free; the version
    // and the usage error are compared whole, newlines included.
    for (const char* needle : {"Usage: corvane [OPTION]... [FILE|URL]...", "--help", "--version", "CORVANE_API_BASE_URL",
                               "XDG_STATE_HOME", "corvane.log"}) {
        EXPECT_TRUE(help.contains(QLatin1String(needle))) << needle;
    }
    EXPECT_EQ(usage_error_text("unknown option '-x'"),
              "corvane: unknown option '-x'\nTry 'corvane --help' for the options it accepts.\n");
}

}  // namespace
}  // namespace corvane::shell
