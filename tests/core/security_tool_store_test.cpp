/*
 * Tests a credential store that does its work by running a command-line keychain tool, here
 * replaced by a fake that records its arguments and input and can be switched to misbehave. A save
 * is followed by a lookup that compares what was kept, so a save succeeds only when the exact
 * value reads back. Lookups tell three outcomes apart: a value, an absent entry, and an error. The
 * tests also pin down that a secret stays out of the argument lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_security_tool.h"
#include "log_capture.h"
#include "services/keychain/security_tool_store.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The lookup results as the store gives them, for direct comparison.
Result<std::optional<std::string>> found(std::string value) { return std::optional(std::move(value)); }
// A success holding an empty optional, which is not the same as a failed lookup.
const Result<std::optional<std::string>> kAbsent = std::optional<std::string>();
const Result<std::optional<SavedLogin>> kNoSavedLogin = std::optional<SavedLogin>();

class SecurityToolStoreTest : public ::testing::Test {
protected:
    testing::FakeSecurityTool tool;
    // Must stay declared after tool, since members are initialised in order and this one uses the
    // fake's program.
    SecurityToolStore store{tool.program()};
    testing::LogCapture log;
};

TEST_F(SecurityToolStoreTest, ASavedValueReachesTheToolOnlyThroughItsInputAndReadsBack) {
    // Quotes, a space, shell syntax and non-ASCII letters would each be damaged by careless
    // quoting on the way to the tool.
    const std::string secret = "p4ss w\"ord' $(touch pwned) ünï";

    ASSERT_TRUE(store.set_secret("user_password", secret));
    EXPECT_EQ(tool.entry("user_password"), secret);
    EXPECT_EQ(store.get_secret("user_password"), found(secret));

    // Three runs for two calls: set_secret starts the tool with -i and then looks the entry up to
    // verify it, and get_secret makes the second lookup. The secret is in none of the arguments,
    // which other processes could see.
    EXPECT_THAT(tool.argument_lists(),
                ElementsAre("-i", "find-generic-password|-s|io.corvane.desktop|-a|user_password|-w",
                            "find-generic-password|-s|io.corvane.desktop|-a|user_password|-w"));
    ASSERT_EQ(tool.interactive_input().size(), 1u);
    // The value travels as hexadecimal, so nothing in it needs quoting: 7034 is the bytes 0x70 and
    // 0x34, the "p4" that starts the secret.
    EXPECT_THAT(tool.interactive_input()[0],
                ::testing::StartsWith("add-generic-password -U -s io.corvane.desktop -a user_password -X 7034"));
    EXPECT_THAT(tool.interactive_input()[0], Not(HasSubstr("p4ss")));
    EXPECT_THAT(log.lines(), ElementsAre(::testing::EndsWith("keychain_secret_saved account=\"user_password\"\n")));
}

TEST_F(SecurityToolStoreTest, SavingAnExistingEntryReplacesIt) {
    ASSERT_TRUE(store.set_secret("refresh_token", "first"));
    ASSERT_TRUE(store.set_secret("refresh_token", "second"));
    EXPECT_EQ(store.get_secret("refresh_token"), found("second"));
}

TEST_F(SecurityToolStoreTest, LookupDropsOnlyLineBreaksAtTheEnd) {
    const struct {
        const char* stored;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"value", "\n", "value"},
        {"value", "\r\n", "value"},
        {"value", "\n\r\n\r", "value"},
        {"value", "", "value"},
        {" \tvalue \t", "\n", " \tvalue \t"},
        {"line\none", "\n", "line\none"},
        {"", "\n", ""},
    };
    // The suffix stands for what the tool prints after the value. Every trailing CR and LF goes,
    // so "value" with "\n\r\n\r" gives "value", while blanks at either end and the break inside
    // "line\none" stay.
    for (const auto& [stored, suffix, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(stored) + suffix));
        tool.put_entry("user_email", stored);
        tool.set_switch("lookup-suffix", suffix);
        EXPECT_EQ(store.get_secret("user_email"), found(expected));
    }
}

TEST_F(SecurityToolStoreTest, InvalidUtf8ComesBackWithReplacementCharacters) {
    // The literals are split because a hex escape takes every hex digit that follows, and b is
    // one. 0xFF is never valid in UTF-8 and 0xC3 lacks its second byte, so each becomes U+FFFD,
    // the bytes EF BF BD.
    tool.put_entry("user_email", "a\xFF" "b\xC3");
    EXPECT_EQ(store.get_secret("user_email"), found("a\xEF\xBF\xBD" "b\xEF\xBF\xBD"));
}

TEST_F(SecurityToolStoreTest, AMissingEntryIsAbsentAndDeletingItSucceeds) {
    EXPECT_EQ(store.get_secret("refresh_token"), kAbsent);
    // The entry is gone either way, so deleting an absent one counts as done.
    EXPECT_TRUE(store.delete_secret("refresh_token"));
    EXPECT_THAT(tool.argument_lists(), ElementsAre("find-generic-password|-s|io.corvane.desktop|-a|refresh_token|-w",
                                                   "delete-generic-password|-s|io.corvane.desktop|-a|refresh_token"));
}

TEST_F(SecurityToolStoreTest, DeleteRemovesTheEntry) {
    tool.put_entry("user_password", "pw");
    EXPECT_TRUE(store.delete_secret("user_password"));
    EXPECT_FALSE(tool.entry("user_password"));
}

TEST_F(SecurityToolStoreTest, ADeleteTheToolRefusesSaysSo) {
    tool.put_entry("user_password", "pw");
    tool.set_switch("delete-fails", "security: SecKeychainItemDelete: User interaction is not allowed.\n");
    EXPECT_FALSE(store.delete_secret("user_password"));
    // The entry is still there, which is why the delete must not report success.
    EXPECT_TRUE(tool.entry("user_password"));
}

TEST_F(SecurityToolStoreTest, TheSavedLoginNeedsBothEntries) {
    EXPECT_EQ(store.get_saved_login(), kNoSavedLogin);
    tool.put_entry("user_email", "ann@example.com");
    // An email without a password is no login rather than an error, and the lookup leaves the half
    // entry in place.
    EXPECT_EQ(store.get_saved_login(), kNoSavedLogin);
    EXPECT_TRUE(tool.entry("user_email"));
    tool.put_entry("user_password", " pw ");
    // The spaces around the password belong to it and must survive.
    EXPECT_EQ(store.get_saved_login(), Result<std::optional<SavedLogin>>(SavedLogin{"ann@example.com", " pw "}));
}

TEST_F(SecurityToolStoreTest, ASaveThatDoesNotKeepTheExactValueFails) {
    const struct {
        const char* behaviour;
        const char* content;
        const char* value;
        const char* message;
    } cases[] = {
        {"save-fails", "  security: SecKeychainItemCreateFromContent: denied.\n", "v",
         "Apple Keychain save failed: security: SecKeychainItemCreateFromContent: denied."},
        {"save-ignored", "", "v", "Apple Keychain did not save refresh_token."},
        {"save-altered", "", "v", "Apple Keychain verification failed for refresh_token."},
        // The lookup cannot tell a value's own line break from the tool's.
        {"none", "", "v\n", "Apple Keychain verification failed for refresh_token."},
    };
    // In the first case the message carries the tool's text without its leading blanks and final
    // line break. In the last, "v\n" reads back as "v", so the comparison fails even though the
    // tool did nothing wrong.
    for (const auto& [behaviour, content, value, message] : cases) {
        SCOPED_TRACE(behaviour);
        // A new tool for each case keeps switches and entries from carrying over to the next one.
        testing::FakeSecurityTool fresh_tool;
        fresh_tool.set_switch(behaviour, content);
        testing::LogCapture captured;
        EXPECT_EQ(SecurityToolStore(fresh_tool.program()).set_secret("refresh_token", value),
                  std::unexpected(AppError::internal(message)));
        // The log must not claim a save that was not verified.
        EXPECT_TRUE(captured.events_named("keychain_secret_saved").empty());
    }
}

TEST_F(SecurityToolStoreTest, AMissingToolFailsLookupsAndSavesAndDeletesAreNotKnownToBeDone) {
    const SecurityToolStore missing("corvane-no-such-security-tool");
    const auto lookup = missing.get_secret("user_email");
    ASSERT_FALSE(lookup);
    EXPECT_EQ(lookup.error(), AppError::internal("Could not read Apple Keychain: No such file or directory"));
    // The failed lookup is passed on unchanged; an empty login here would look like a user who
    // never saved one.
    EXPECT_EQ(missing.get_saved_login(), std::unexpected(lookup.error()));
    EXPECT_EQ(missing.set_secret("user_email", "v"),
              std::unexpected(AppError::internal("Could not access Apple Keychain: No such file or directory")));
    // Unlike a missing entry, a tool that cannot run says nothing about whether the entry is gone,
    // so the result is false.
    EXPECT_FALSE(missing.delete_secret("user_email"));
}

}  // namespace
}  // namespace corvane
