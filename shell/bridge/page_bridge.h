#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "commands/dispatcher.h"

namespace corvane::shell {

// The object the page's script reaches through the web channel. Calls carry
// an id chosen by the script; each ends with one `settled` signal for that id.
// Values cross as JSON text in both directions.
class PageBridge final : public QObject {
    Q_OBJECT
public:
    PageBridge(Dispatcher& dispatcher, QWidget* dialog_parent, QObject* parent = nullptr);

    // Runs a core command without blocking: its reply arrives on a worker
    // and is settled back on this object's thread.
    Q_INVOKABLE void invoke(int call_id, const QString& command, const QString& args_json);

    // Shows the open-file dialog; settles with null, a path or a list of paths.
    Q_INVOKABLE void openDialog(int call_id, const QString& options_json);

    // Delivers an event to every listener of the page. UI thread only.
    void deliver(const QString& event, const Json& payload);

Q_SIGNALS:
    void settled(int call_id, bool ok, const QString& value_json);
    void eventEmitted(const QString& event, const QString& payload_json);

private:
    void settle(int call_id, Reply reply);

    Dispatcher& dispatcher_;
    QPointer<QWidget> dialog_parent_;
};

}  // namespace corvane::shell
