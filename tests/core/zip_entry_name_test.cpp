/*
 * Checks how the names in a ZIP archive are judged and decoded: whether a name stays inside the
 * output folder, marks a folder or belongs to a support file, and what text its stored bytes stand
 * for. The functions are called directly, with no archive on disk.
 */
#include <gtest/gtest.h>

#include "zip/entry_name.h"

namespace corvane::zip {
namespace {

TEST(EnclosedName, KeepsNamesInsideTheOutputFolderAndRefusesTheRest) {
    // A name is refused once its depth falls below the start, even for a moment: a/../b.txt goes
    // 1, 0 and stays inside, a/../../x.txt goes 1, 0, -1. A leading slash or a NUL byte is refused
    // as well.
    const std::pair<std::string_view, bool> cases[] = {
        {"a.txt", true},
        {"sub/b.png", true},
        {"a/../b.txt", true},
        {"./a/./b.txt", true},
        {"a//b.txt", true},
        {"docs\\..\\..\\a.pdf", true},  // a backslash is part of the name, not a separator
        {"../evil.txt", false},
        {"a/../../x.txt", false},
        {"a/b/../../../x.txt", false},
        {"/etc/passwd", false},
        {std::string_view("a\0b.txt", 7), false},
        {"..", false},
    };
    for (const auto& [name, enclosed] : cases) {
        SCOPED_TRACE(std::string(name));
        const auto result = enclosed_name(name);
        EXPECT_EQ(result.has_value(), enclosed);
        if (enclosed) {
            // An accepted name comes back as written, with its ".." and doubled slashes still in
            // it.
            EXPECT_EQ(*result, name);
        }
    }
}

TEST(FolderName, TrailingSlashOrBackslashMarksAFolder) {
    EXPECT_TRUE(is_folder_name("sub/"));
    EXPECT_TRUE(is_folder_name("sub\\"));
    EXPECT_FALSE(is_folder_name("sub"));
    EXPECT_FALSE(is_folder_name("sub/a.txt"));
}

TEST(SupportFile, AnyComponentMatchingExactlyMakesItASupportFile) {
    // Case counts, and so does the whole component: thumbs.db is an ordinary file, and so is
    // anything under my__MACOSX.
    const std::pair<std::string_view, bool> cases[] = {
        {"__MACOSX/._doc.pdf", true},
        {".DS_Store", true},
        {"sub/.DS_Store", true},
        {"Thumbs.db", true},
        {"a/desktop.ini", true},
        {"._doc.pdf", true},
        {"__MACOSX/x/doc.pdf", true},
        {"thumbs.db", false},
        {"Desktop.ini", false},
        {"doc._pdf", false},
        {"my__MACOSX/doc.pdf", false},
    };
    for (const auto& [name, support] : cases) {
        EXPECT_EQ(is_support_file(name), support) << name;
    }
}

TEST(DecodedName, LanguageFlagChoosesUtf8OverCodePage437) {
    struct Case { std::string stored; std::uint16_t flags; std::string text; };
    // Bit 11 of the flags, 0x0800, declares UTF-8. The bytes C3 A9 are one character with it and
    // two without it.
    const Case cases[] = {
        {"caf\x82.txt", 0, "caf\xC3\xA9.txt"},                       // 0x82 is é in code page 437
        {"\x9B\xE1\xFE", 0, "\xC2\xA2\xC3\x9F\xE2\x96\xA0"},           // ¢ ß ■
        {"caf\xC3\xA9.txt", 0x0800, "caf\xC3\xA9.txt"},
        {"caf\xC3\xA9.txt", 0, "caf\xE2\x94\x9C\xE2\x8C\x90.txt"},  // UTF-8 bytes read as code page 437
        {"bad\xFF.txt", 0x0800, "bad\xEF\xBF\xBD.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EntryRecord record;
        record.stored_name = c.stored;
        record.flags = c.flags;
        EXPECT_EQ(decoded_name(record), c.text);
    }
}

}  // namespace
}  // namespace corvane::zip
