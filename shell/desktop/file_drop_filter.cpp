/*
 * Intercepts drag events on a widget tree and reports those carrying local files as signals. The
 * entering drag decides whether the files are taken, and one flag shared by all watched widgets
 * carries that decision through the moves until a leave or drop clears it. Drag events it takes
 * don't reach the widget; the rest pass on.
 */
#include "desktop/file_drop_filter.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace corvane::shell {
namespace {

// URLs that aren't local are left out, so a drag of web links alone gives an empty list and isn't
// treated as files.
QStringList local_paths_of(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

// The files are only read. Taking a drop as a move would let the file
// manager that started it delete the originals.
bool offers_copy(const QDropEvent* drag) { return drag->possibleActions().testFlag(Qt::CopyAction); }

void accept_as_copy(QDropEvent* drag) {
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
}

}  // namespace

void FileDropFilter::watch(QWidget* widget) {
    widget->installEventFilter(this);
    // findChildren searches at every depth. Watching a widget twice doesn't report its events
    // twice, as Qt moves a filter already installed instead of adding it again.
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (local_paths_of(drag->mimeData()).isEmpty()) {
                dragging_files_ = false;
                break;
            }
            // Neither the page nor the view may take files that can only move.
            dragging_files_ = offers_copy(drag);
            if (!dragging_files_) {
                drag->ignore();
                return true;
            }
            accept_as_copy(drag);
            Q_EMIT dragEntered();
            return true;
        }
        case QEvent::DragMove: {
            if (!dragging_files_) break;
            accept_as_copy(static_cast<QDragMoveEvent*>(event));
            Q_EMIT dragMoved();
            return true;
        }
        case QEvent::DragLeave: {
            if (!dragging_files_) break;
            dragging_files_ = false;
            Q_EMIT dragLeft();
            return true;
        }
        case QEvent::Drop: {
            if (!dragging_files_) break;
            dragging_files_ = false;
            auto* drop = static_cast<QDropEvent*>(event);
            accept_as_copy(drop);
            // The paths are read from the drop itself, as only the flag is kept from the enter
            // event.
            Q_EMIT dropped(local_paths_of(drop->mimeData()));
            return true;
        }
        case QEvent::ChildAdded: {
            // watch also covers widgets already inside the new child; the event itself still goes
            // on to normal handling.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(child);
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane::shell
