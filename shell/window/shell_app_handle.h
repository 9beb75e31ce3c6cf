#pragma once

#include <QObject>
#include <QString>

#include "app/app_handle.h"

namespace corvane::shell {

// The core's handle on the desktop shell. Events may be emitted from any
// thread: the payload is serialised at once and the signal is queued to the
// UI thread whenever it crosses one.
class ShellAppHandle final : public QObject, public AppHandle {
    Q_OBJECT
public:
    explicit ShellAppHandle(MainWindow& window) : window_(window) {}

    ShellResult emit(std::string_view event, const Json& payload) override;
    MainWindow* main_window() override { return &window_; }

    // Quits at once: commands still running are abandoned, as nothing is
    // left to save.
    void exit(int code) override;

    // Both handed to the UI thread: the window's state is asked there, and
    // the desktop's services are spoken to from there.
    ShellResult notify_unless_seen(std::string_view message) override;
    ShellResult show_in_folder(const std::string& path) override;
    // Handed to the UI thread, where the tray menu is.
    void watching_changed(const WatchingSummary& summary) override;
    void upload_batch_changed(UploadBatchState state) override;

Q_SIGNALS:
    void eventEmitted(const QString& event, const QString& payload_json);
    void noticeRequested(const QString& message);
    void showInFolderRequested(const QString& path);
    void watchingChanged(qulonglong folders, bool paused);
    void uploadBatchChanged(int state);

private:
    MainWindow& window_;
};

}  // namespace corvane::shell
