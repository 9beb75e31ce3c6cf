/*
 * Runs a PageBridge on a real Application with fakes around it and checks what the page would get
 * back. A call goes in through invoke and its outcome comes out as the settled signal, which the
 * fixture records with the JSON parsed; events go in through deliver and come out as eventEmitted.
 * The bridge asks a callback for the address of the document in view, so a test changes the asking
 * page by assigning shown.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QSignalSpy>
#include <QThread>

#include "app/application.h"
#include "bridge/page_bridge.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "page/page_scheme.h"

namespace corvane::shell {
namespace {

struct Settlement {
    int call_id;
    bool ok;
    Json value;
    bool on_bridge_thread;
};

class PageBridgeTest : public ::testing::Test {
protected:
    PageBridgeTest() {
        // The direct connection runs the lambda on the thread that emits, so currentThread tells
        // where that was. An automatic connection would first move the call to the bridge's
        // thread, and on_bridge_thread would be true whatever happened.
        QObject::connect(
            &bridge, &PageBridge::settled, &bridge,
            [this](int call_id, bool ok, const QString& value_json) {
                settlements.push_back({call_id, ok, Json::parse(value_json.toStdString()),
                                       QThread::currentThread() == bridge.thread()});
            },
            Qt::DirectConnection);
    }

    Settlement call(int call_id, const QString& command, const QString& args_json) {
        settlements.clear();
        // The spy must exist before invoke, which may settle before it returns. wait counts just
        // the signals that arrive after it starts, so calling it then would run into the timeout;
        // hence the isEmpty check.
        QSignalSpy settled(&bridge, &PageBridge::settled);
        bridge.invoke(call_id, command, args_json);
        if (settled.isEmpty()) {
            EXPECT_TRUE(settled.wait(5000));
        }
        EXPECT_EQ(settlements.size(), 1u);
        // After a timeout the list is empty and the failure already recorded; the blank Settlement
        // avoids calling front() on nothing.
        return settlements.empty() ? Settlement{} : settlements.front();
    }

    testing::FakeAppHandle app;
    testing::MemoryCredentialStore credentials;
    Application application{app, credentials, AppState{}};
    QUrl shown = page_url(QStringLiteral("/index.html"));
    // Declared after application and shown, because it takes the dispatcher from the one and its
    // callback reads the other.
    PageBridge bridge{application.dispatcher(), nullptr, [this] { return shown; }};
    std::vector<Settlement> settlements;
};

TEST_F(PageBridgeTest, ResultsResolveOnTheBridgeThreadWithTheirJson) {
    // No arguments may be written as an empty object or as null, and a key the command does not
    // use is no error.
    for (const char* args : {"{}", "null", R"({"unused": 1})"}) {
        SCOPED_TRACE(args);
        const Settlement settled = call(7, "drain_opened_files", args);
        EXPECT_EQ(settled.call_id, 7);
        EXPECT_TRUE(settled.ok);
        EXPECT_EQ(settled.value, Json::array());
        EXPECT_TRUE(settled.on_bridge_thread);
    }
}

TEST_F(PageBridgeTest, TheShellsOwnRejectionsArePlainText) {
    struct Case {
        const char* command;
        const char* args;
    };
    // The last two pass an array and a number as arguments. The refusal is a JSON string, whereas
    // a command that fails gives an object with a type and a message.
    const Case cases[] = {
        {"Login", "{}"},
        {"set_active_graph", R"({"graph_id": "g1"})"},
        {"drain_opened_files", "[1, 2]"},
        {"drain_opened_files", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        const Settlement settled = call(3, c.command, c.args);
        EXPECT_FALSE(settled.ok);
        EXPECT_TRUE(settled.value.is_string());
        EXPECT_TRUE(settled.on_bridge_thread);
    }
}

TEST_F(PageBridgeTest, CommandFailuresRejectWithTheErrorObject) {
    const Settlement settled = call(9, "list_graphs", "{}");
    EXPECT_FALSE(settled.ok);
    // Has to be an ASSERT: the lookups by key below need an object.
    ASSERT_TRUE(settled.value.is_object());
    EXPECT_TRUE(settled.value["type"].is_string());
    EXPECT_TRUE(settled.value["message"].is_string());
}

TEST_F(PageBridgeTest, EventsCarryTheirPayloadAsJson) {
    QSignalSpy emitted(&bridge, &PageBridge::eventEmitted);
    // The inner braces make a list of one path, so the page gets an array even for a single file.
    // The nullptr payload below arrives as the text "null".
    bridge.deliver("drag-drop", Json{{"paths", {"/tmp/a b.pdf"}}});
    bridge.deliver("opened-files-ready", nullptr);
    ASSERT_EQ(emitted.count(), 2);
    EXPECT_EQ(emitted.at(0).at(0).toString(), "drag-drop");
    EXPECT_EQ(emitted.at(0).at(1).toString(), R"({"paths":["/tmp/a b.pdf"]})");
    EXPECT_EQ(emitted.at(1).at(1).toString(), "null");
}

// Whatever document the view shows reaches the channel: one the app did not
// load there (about:blank set by a script, the engine's error page for an
// address that failed, an asset opened alone) gets no answer but a refusal,
// no dialog and no event.
TEST_F(PageBridgeTest, AnswersTheAppsOwnPageOnly) {
    struct Case {
        const char* shown;
        bool answered;
    };
    // The scheme and host alone are not enough: "missing.html" and "assets/main.js" share them
    // with the page and are still refused.
    const Case cases[] = {
        {"corvane://app/index.html", true},
        {"corvane://app/", true},
        {"about:blank", false},
        {"chrome-error://chromewebdata/", false},
        {"corvane://app/missing.html", false},
        {"corvane://app/assets/main.js", false},
        {"corvane://app/..%2fbridge%2fcorvane_bridge.js", false},
        {"data:text/html,<p>hello</p>", false},
        {"https://example.com/index.html", false},
    };
    const Json refusal = "Only the app's own page may use the app.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        shown = QUrl(QString::fromLatin1(c.shown));

        const Settlement settled = call(5, "drain_opened_files", "{}");
        EXPECT_EQ(settled.ok, c.answered);
        // openDialog is tried for refused pages alone, since an answered one would open a real
        // dialog. It bypasses call(), so the record is cleared by hand, and the check follows
        // without a wait because the refusal is emitted inside the call.
        if (!c.answered) {
            EXPECT_EQ(settled.value, refusal);
            settlements.clear();
            bridge.openDialog(5, "{}");  // settles at once: no dialog is shown
            ASSERT_EQ(settlements.size(), 1u);
            EXPECT_EQ(settlements.front().value, refusal);
        }

        // A new spy for each case starts the count at zero, so an event from an earlier page
        // cannot hide a missing one.
        QSignalSpy emitted(&bridge, &PageBridge::eventEmitted);
        bridge.deliver("drag-drop", Json{{"paths", {"/home/a/report.pdf"}}});
        EXPECT_EQ(emitted.count(), c.answered ? 1 : 0);
    }
}

}  // namespace
}  // namespace corvane::shell
