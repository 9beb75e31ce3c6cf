#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace corvane::shell {

// The desktop's file manager, showing one file selected in its folder: asked
// through org.freedesktop.FileManager1, which the common Linux file managers
// serve. Without that service the folder opens in whatever the desktop opens
// folders with, the file then unselected. (On macOS the same is the
// workspace's "reveal in Finder".)
class FileManager final : public QObject {
    Q_OBJECT
public:
    explicit FileManager(QDBusConnection bus, QObject* parent = nullptr);

    void show_selected(const QString& path);

private:
    QDBusConnection bus_;
};

}  // namespace corvane::shell
