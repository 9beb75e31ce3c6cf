#include <gtest/gtest.h>

#include <QFile>

#include "qt_printers.h"

#include "page/web_app_link.h"

namespace corvane::shell {
namespace {

const QByteArray kLink =
    "<a class=\"site-link\" href=\"https://app.corvane.io\" target=\"_blank\"><span>app.corvane.io</span></a>";

TEST(WebAppLink, LeadsToTheConfiguredWebApplication) {
    struct Case {
        const char* web_app;
        QByteArray expected;
    };
    const Case cases[] = {
        {"https://app.corvane.io", kLink},
        {"https://web.example.test",
         "<a class=\"site-link\" href=\"https://web.example.test\" target=\"_blank\"><span>web.example.test</span></a>"},
        {"http://127.0.0.1:5173/start?a=1&b=\"2\"",
         "<a class=\"site-link\" href=\"http://127.0.0.1:5173/start?a=1&amp;b=%222%22\" target=\"_blank\">"
         "<span>127.0.0.1</span></a>"},
        {"not a web address", kLink},
        {"", kLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.web_app);
        EXPECT_EQ(with_web_app_link(kLink, QUrl(QString::fromUtf8(c.web_app))), c.expected);
    }
}

// The markup and the shell agree on the address to replace: a change to one
// alone would leave builds for another web application linking to the public one.
TEST(WebAppLink, RewritesThePagesOwnMarkup) {
    QFile page(QStringLiteral(CORVANE_PAGE_INDEX));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray rewritten = with_web_app_link(page.readAll(), QUrl(QStringLiteral("https://web.example.test")));

    EXPECT_FALSE(rewritten.contains("corvane.io"));
    EXPECT_TRUE(rewritten.contains("href=\"https://web.example.test\""));
    EXPECT_TRUE(rewritten.contains("<span>web.example.test</span>"));
}

// What the page may send to the user's browser: its own link to the web
// application, over https, and nothing a drop or a script could name.
TEST(WebAppLink, OnlyThePagesOwnHttpsLinkLeavesTheWindow) {
    struct Case {
        const char* requested;
        const char* web_app;
        bool opens;
    };
    const Case cases[] = {
        {"https://app.corvane.io/", "https://app.corvane.io", true},
        {"https://app.corvane.io", "https://app.corvane.io", true},
        {"https://web.example.test/start?a=1", "https://web.example.test/start?a=1", true},
        {"https://app.corvane.io/", "not a web address", true},  // the markup's own link stays
        {"http://app.corvane.io/", "https://app.corvane.io", false},
        {"http://127.0.0.1:5173/start", "http://127.0.0.1:5173/start", false},
        {"https://example.com/report.pdf", "https://app.corvane.io", false},
        {"https://app.corvane.io.example.com/", "https://app.corvane.io", false},
        {"https://app.corvane.io/other", "https://app.corvane.io", false},
        {"mailto:someone@example.com", "https://app.corvane.io", false},
        {"file:///etc/passwd", "https://app.corvane.io", false},
        {"https://app.corvane.io/", "https://web.example.test", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.requested) + " with " + c.web_app);
        EXPECT_EQ(is_web_app_link(QUrl(QString::fromLatin1(c.requested)), QUrl(QString::fromLatin1(c.web_app))), c.opens);
    }
}

}  // namespace
}  // namespace corvane::shell
