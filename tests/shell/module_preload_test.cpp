/*
 * Checks that with_module_preloads puts a link for each module straight before the first module
 * script, and returns the HTML unchanged if there is no such script or no module. Small samples
 * come first, then the page's own index read from disk.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "qt_printers.h"

#include "page/module_preload.h"

namespace corvane::shell {
namespace {

// The "&" shows that names are escaped for the attribute: kLinks expects "&amp;", with the links
// in list order.
const QStringList kModules = {QStringLiteral("/assets/a.js"), QStringLiteral("/assets/b&c.js")};
const QByteArray kLinks =
    "<link rel=\"modulepreload\" href=\"/assets/a.js\"><link rel=\"modulepreload\" href=\"/assets/b&amp;c.js\">";

TEST(ModulePreload, ListsEveryModuleAheadOfTheFirstModuleScript) {
    struct Case {
        const char* name;
        QByteArray html;
        QStringList modules;
        QByteArray expected;
    };
    const Case cases[] = {
        {"module script in the head", "<head><link rel=stylesheet href=s.css><script type=\"module\" src=\"/assets/a.js\">",
         kModules, "<head><link rel=stylesheet href=s.css>" + kLinks + "<script type=\"module\" src=\"/assets/a.js\">"},
        {"first of two module scripts, any case", "<SCRIPT defer TYPE=\"module\" src=x></SCRIPT><script type=\"module\">",
         kModules, kLinks + "<SCRIPT defer TYPE=\"module\" src=x></SCRIPT><script type=\"module\">"},
        {"classic script only", "<script src=\"a.js\"></script>", kModules, "<script src=\"a.js\"></script>"},
        {"no modules to preload", "<script type=\"module\" src=\"a.js\">", {}, "<script type=\"module\" src=\"a.js\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(with_module_preloads(c.html, c.modules), c.expected);
    }
}

// The page's own markup must keep a module script the links can go ahead of.
TEST(ModulePreload, FindsThePagesModuleScript) {
    QFile page(QStringLiteral(CORVANE_PAGE_INDEX));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    const QByteArray preloaded = with_module_preloads(html, kModules);
    // indexOf gives -1 for text it does not find. A page without this script tag fails here, but
    // missing links would pass as -1, so the size check below is needed to prove that exactly the
    // links were added.
    EXPECT_LT(preloaded.indexOf(kLinks), preloaded.indexOf("<script type=\"module\""));
    EXPECT_EQ(preloaded.size(), html.size() + kLinks.size());
}

}  // namespace
}  // namespace corvane::shell
