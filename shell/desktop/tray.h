#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <optional>

#include "app/application.h"

namespace corvane::shell {

// What the core's icon handler is told for each way the icon is activated;
// nothing for an activation Qt cannot place.
std::optional<TrayIconEvent> tray_icon_event_for(QSystemTrayIcon::ActivationReason reason);

// The icon with its menu: Show Window, a separator, while a batch of uploads
// runs Pause uploads (or Resume uploads) and a separator, while folders are
// watched "Watching 2 folders" and Pause watching (or Resume watching) and a
// separator, then Sign Out, Quit. Choices and clicks go to the core's tray
// handlers.
class Tray final : public QObject {
    Q_OBJECT
public:
    Tray(Application& application, const QIcon& icon, QObject* parent = nullptr);

    // For messages shown from the icon.
    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }

    // The watching entries as the core's watching_menu words them.
    void show_watching(const WatchingSummary& summary);
    // The batch entry as the core's upload_batch_menu words it.
    void show_upload_batch(UploadBatchState state);

private:
    QMenu menu_;
    QSystemTrayIcon icon_;
    QAction* watching_label_ = nullptr;
    QAction* watching_choice_ = nullptr;
    QAction* watching_separator_ = nullptr;
    std::string watching_choice_id_;
    QAction* batch_choice_ = nullptr;
    QAction* batch_separator_ = nullptr;
    std::string batch_choice_id_;
};

}  // namespace corvane::shell
