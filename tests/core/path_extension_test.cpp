/*
 * Checks how a path's last component is split into stem and extension, with the letter case of
 * both kept.
 */
#include <gtest/gtest.h>

#include "files/path_extension.h"

namespace corvane {
namespace {

TEST(PathExtension, TakesTheTextAfterTheLastFullStopOfTheLastComponent) {
    // A full stop that begins the name starts no extension: .profile has none, while ..md gives md
    // from its second one. A trailing slash or /. is passed over, so a.zip/. still gives zip. An
    // extension that is not UTF-8 reads as empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/report.pdf", "pdf"},
        {"REPORT.PDF", "PDF"},
        {"backup.tar.gz", "gz"},
        {"/tmp/notes", ""},
        {"/tmp/notes.", ""},
        {"/tmp/.md", ""},
        {".profile", ""},
        {"..md", "md"},
        {"/tmp/dir.d/notes", ""},
        {"/tmp/a.zip/", "zip"},
        {"/tmp/a.zip/.", "zip"},
        {"/tmp/a.zip/..", ""},
        {"..", ""},
        {".", ""},
        {"/", ""},
        {"", ""},
        {"photos.ZIP", "ZIP"},
        {"/tmp/a.\xFF\xFE", ""},
        {"/tmp/r\xC3\xA9sum\xC3\xA9.\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [path, extension] : cases) {
        EXPECT_EQ(path_extension(path), extension) << path;
    }
}

TEST(PathStem, DropsOnlyTheLastExtension) {
    // A path ending in .. or the root has no name, which gives nullopt and not an empty stem.
    const std::pair<const char*, std::optional<std::string_view>> cases[] = {
        {"/tmp/photos.zip", "photos"},
        {"a.b.zip", "a.b"},
        {"/tmp/.zip", ".zip"},
        {"/tmp/archive", "archive"},
        {"/tmp/report.", "report"},
        {"/tmp/..", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(path_stem(path), stem) << path;
    }
}

}  // namespace
}  // namespace corvane
