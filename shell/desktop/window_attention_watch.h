#pragma once

#include <QObject>
#include <QWidget>

#include "app/window_attention.h"

namespace corvane::shell {

// Tells whether the user is with the window (the core's rule), from what
// the window sees of them: the focus, the pointer and files dropped on it.
class WindowAttentionWatch final : public QObject {
    Q_OBJECT
public:
    // `window` must outlive the watch.
    explicit WindowAttentionWatch(QWidget& window, WindowAttention attention = WindowAttention());

    bool user_sees_window() const;

    // Drops reach the page through its own filter, not the window's events.
    void files_dropped() { attention_.note_user_present(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget& window_;
    WindowAttention attention_;
};

}  // namespace corvane::shell
