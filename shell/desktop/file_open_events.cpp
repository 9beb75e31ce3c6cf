/*
 * Turns each file-open event that reaches it into a signal with the fully encoded URL and consumes
 * it; other events pass through.
 */
#include "desktop/file_open_events.h"

#include <QFileOpenEvent>

namespace corvane::shell {

bool FileOpenEvents::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FileOpen) return QObject::eventFilter(watched, event);
    const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
    Q_EMIT opened(url.toString(QUrl::FullyEncoded).toStdString());
    return true;
}

}  // namespace corvane::shell
