#include "window/app_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "window/window_placement.h"

namespace corvane::shell {
namespace {

constexpr QSize kInnerSize{820, 900};
constexpr QSize kMinimumInnerSize{760, 820};

QMargins frame_margins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

}  // namespace

AppWindow::AppWindow(QWidget* content) {
    setWindowTitle(QStringLiteral("Corvane"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setCentralWidget(content);
    // The window manager's frame is known only once it has framed the
    // window; until then the window is placed as if it had none.
    fit_to_screen({});
}

void AppWindow::fit_to_screen(const QMargins& frame) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        setMinimumSize(kMinimumInnerSize);
        resize(kInnerSize);
        return;
    }
    const WindowPlacement placement = place_window(kInnerSize, kMinimumInnerSize, screen->availableGeometry(), frame);
    setMinimumSize(placement.minimum);
    resize(placement.inner);
    move(placement.frame.topLeft());
}

void AppWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (framed_ || frameGeometry() == geometry()) return;
    // The first move with a frame: place again if the frame pushed the
    // window past the screen's free area.
    framed_ = true;
    const QScreen* screen = this->screen();
    if (screen && !screen->availableGeometry().contains(frameGeometry())) fit_to_screen(frame_margins(*this));
}

// The window stays until the core has chosen between hiding it and quitting.
void AppWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    Q_EMIT closeRequested();
}

}  // namespace corvane::shell
