#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string_view>

#include "commands/dispatcher.h"

namespace corvane::shell {

// The object the page's script reaches through the web channel. Calls carry
// an id chosen by the script; each ends with one `settled` signal for that id.
// Values cross as JSON text in both directions.
//
// The channel stays with the view whatever document it shows, and a document
// that never asked to be navigated to (about:blank set from a script, the
// engine's error page) still reaches it: calls, dialogs and events are for
// the app's own page only, told by the address of the document shown now.
class PageBridge final : public QObject {
    Q_OBJECT
public:
    using DocumentUrl = std::function<QUrl()>;

    PageBridge(Dispatcher& dispatcher, QWidget* dialog_parent, DocumentUrl document_url, QObject* parent = nullptr);

    // Runs a core command without blocking: its reply arrives on a worker
    // and is settled back on this object's thread.
    Q_INVOKABLE void invoke(int call_id, const QString& command, const QString& args_json);

    // Shows the open-file dialog; settles with null, a path or a list of paths.
    Q_INVOKABLE void openDialog(int call_id, const QString& options_json);

    // Delivers an event to every listener of the page; none when another
    // document is shown. UI thread only.
    void deliver(const QString& event, const Json& payload);

Q_SIGNALS:
    void settled(int call_id, bool ok, const QString& value_json);
    void eventEmitted(const QString& event, const QString& payload_json);

private:
    void settle(int call_id, Reply reply);
    // False, with the call settled as refused, when the document shown is not the app's page.
    bool admitted(int call_id, std::string_view what);

    Dispatcher& dispatcher_;
    QPointer<QWidget> dialog_parent_;
    DocumentUrl document_url_;
};

}  // namespace corvane::shell
