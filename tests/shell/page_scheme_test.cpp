#include <gtest/gtest.h>

#include <optional>

#include "qt_printers.h"

#include "page/page_scheme.h"

namespace corvane::shell {
namespace {

// What the page's scheme answers a URL with. The program also holds the
// bridge's script and the icon under other names, which no URL may reach.
TEST(PageScheme, ServesOnlyThePageAndItsAssets) {
    struct Case {
        const char* url;
        std::optional<const char*> file;
    };
    const Case cases[] = {
        {"corvane://app/", "/index.html"},
        {"corvane://app/index.html", "/index.html"},
        {"corvane://app/index.html?view=signin#top", "/index.html"},
        {"corvane://app/assets/main.js", "/assets/main.js"},
        {"corvane://app/assets/fonts/figtree-400.woff2", "/assets/fonts/figtree-400.woff2"},
        {"corvane://app/assets/./fonts//figtree-400.woff2", "/assets/fonts/figtree-400.woff2"},
        {"corvane://app/assets/fonts/../style.css", "/assets/style.css"},
        {"corvane://app/assets/corvane%5Flogo.svg", "/assets/corvane_logo.svg"},
        // Encoded separators, which the engine leaves for us to decode.
        {"corvane://app/..%2fbridge%2fcorvane_bridge.js", std::nullopt},
        {"corvane://app/..%2Fbridge%2Fcorvane_bridge.js", std::nullopt},
        {"corvane://app/assets/..%2f..%2fbridge/corvane_bridge.js", std::nullopt},
        {"corvane://app/assets/..%5c..%5cbridge/corvane_bridge.js", std::nullopt},
        {"corvane://app/assets/%2E%2E/%2E%2E/bridge/corvane_bridge.js", std::nullopt},
        {"corvane://app/assets\\..\\bridge\\corvane_bridge.js", std::nullopt},
        // Names outside the page.
        {"corvane://app/bridge/corvane_bridge.js", std::nullopt},
        {"corvane://app/resources/corvane.png", std::nullopt},
        {"corvane://app/assets/../bridge/corvane_bridge.js", std::nullopt},
        {"corvane://app/assets", std::nullopt},
        {"corvane://app/package.json", std::nullopt},
        {"corvane://other/index.html", std::nullopt},
        {"https://app/index.html", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<QString> expected =
            c.file ? std::optional(QString::fromLatin1(*c.file)) : std::nullopt;
        EXPECT_EQ(page_file_path(QUrl(QString::fromLatin1(c.url))), expected);
    }
}

}  // namespace
}  // namespace corvane::shell
