/*
 * Checks that with_content_policy puts the policy into a page as one meta element and leaves the
 * rest of the text alone. The expected documents are joined around kMeta and compared whole, so a
 * lost newline fails too.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "page/content_policy.h"

namespace corvane::shell {
namespace {

// Built from the exported constant, so the placement tests follow a changed policy and just the
// literal in the sources test needs editing.
const QByteArray kMeta = QByteArray("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                         kContentSecurityPolicy + "\">";

TEST(ContentPolicy, GoesAheadOfEverythingItGoverns) {
    struct Case {
        const char* name;
        QByteArray html;
        QByteArray expected;
    };
    // A policy in a meta element governs what comes after it. Without a head tag it goes behind
    // the doctype, or to the very start if there is no doctype either.
    const Case cases[] = {
        {"head start tag", "<!doctype html><html><head><script src=a.js></script></head></html>",
         "<!doctype html><html><head>" + kMeta + "<script src=a.js></script></head></html>"},
        {"head with attributes, any case", "<HTML><HEAD data-x=\"1\">\n<title>t</title>",
         "<HTML><HEAD data-x=\"1\">" + kMeta + "\n<title>t</title>"},
        {"a header element is not the head", "<!DOCTYPE html><header>x</header>",
         "<!DOCTYPE html>" + kMeta + "<header>x</header>"},
        {"no head, no doctype", "<script src=a.js></script>", kMeta + "<script src=a.js></script>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(with_content_policy(c.html), c.expected);
    }
}

TEST(ContentPolicy, NamesTheSourcesThePageMayUse) {
    EXPECT_STREQ(kContentSecurityPolicy,
                 "default-src 'self'; img-src 'self' asset: data:; style-src 'self'; script-src 'self'; "
                 "connect-src 'self' http://127.0.0.1:1420");
}

TEST(ContentPolicy, KeepsTheDocumentsOwnTextIntact) {
    const QByteArray html = "<head><title>Café – Ü</title></head>";
    EXPECT_EQ(with_content_policy(html), "<head>" + kMeta + "<title>Café – Ü</title></head>");
}

}  // namespace
}  // namespace corvane::shell
