#include "desktop/file_drop_filter.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace corvane::shell {
namespace {

QStringList local_paths_of(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

void FileDropFilter::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            dragging_files_ = !local_paths_of(drag->mimeData()).isEmpty();
            if (!dragging_files_) break;
            drag->acceptProposedAction();
            Q_EMIT dragEntered();
            return true;
        }
        case QEvent::DragMove: {
            if (!dragging_files_) break;
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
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
            drop->acceptProposedAction();
            Q_EMIT dropped(local_paths_of(drop->mimeData()));
            return true;
        }
        case QEvent::ChildAdded: {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(child);
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane::shell
