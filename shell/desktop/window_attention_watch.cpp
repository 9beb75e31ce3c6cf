/*
 * Feeds `WindowAttention` from the window: current visibility, focus and pointer when asked, and
 * the moments when focus or pointer leaves, caught by an event filter.
 */
#include "desktop/window_attention_watch.h"

#include <QEvent>
#include <utility>

namespace corvane::shell {

WindowAttentionWatch::WindowAttentionWatch(QWidget& window, WindowAttention attention)
    : QObject(&window), window_(window), attention_(std::move(attention)) {
    window.installEventFilter(this);
}

bool WindowAttentionWatch::user_sees_window() const {
    return attention_.seen({
        .on_screen = window_.isVisible() && !window_.isMinimized(),
        .active = window_.isActiveWindow(),
        .pointer_over = window_.underMouse(),
    });
}

bool WindowAttentionWatch::eventFilter(QObject* watched, QEvent* event) {
    // Leaving proves the user was there until now. The event is noted, not consumed, so the window
    // still handles it.
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Leave) attention_.note_user_present();
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane::shell
