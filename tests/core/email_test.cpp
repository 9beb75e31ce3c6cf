#include <gtest/gtest.h>

#include "text/email.h"

namespace corvane {
namespace {

TEST(EmailNormalisation, TrimsUnicodeBlanksAndLowerCasesFully) {
    const std::pair<const char*, const char*> cases[] = {
        {"  Ann@Example.COM \t\n", "ann@example.com"},
        {"\xC2\xA0\xE3\x80\x80" "a@b.c\xE2\x80\xA8", "a@b.c"},   // no-break space, ideographic space, line separator
        {"\xC3\x84GIR@X.DE", "\xC3\xA4gir@x.de"},                 // Ä
        {"\xC4\xB0@x", "i\xCC\x87@x"},                            // İ lower-cases to two code points
        {"I@X", "i@x"},                                           // never the Turkish dotless ı
        {"\xCE\x9F\xCE\xA3@x", "\xCE\xBF\xCF\x82@x"},             // ΟΣ: a final sigma
        {"a b@c", "a b@c"},
        {"   ", ""},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(normalise_email(typed), expected) << typed;
    }
}

TEST(EmailDomain, IsWhatFollowsTheFirstAtSignUpToTheNext) {
    const std::pair<const char*, const char*> cases[] = {
        {"ann@example.com", "example.com"}, {"a@b@c", "b"}, {"ann@", ""}, {"@x", "x"}, {"ann", "unknown"}, {"", "unknown"},
    };
    for (const auto& [email, domain] : cases) {
        EXPECT_EQ(email_domain(email), domain) << email;
    }
}

}  // namespace
}  // namespace corvane
