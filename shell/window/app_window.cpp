#include "window/app_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace corvane::shell {
namespace {

constexpr QSize kInnerSize{820, 900};
constexpr QSize kMinimumInnerSize{760, 820};

}  // namespace

AppWindow::AppWindow(QWidget* content) {
    setWindowTitle(QStringLiteral("Corvane"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setCentralWidget(content);
    setMinimumSize(kMinimumInnerSize);
    resize(kInnerSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame({0, 0}, kInnerSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void AppWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    Q_EMIT closeRequested();
}

}  // namespace corvane::shell
