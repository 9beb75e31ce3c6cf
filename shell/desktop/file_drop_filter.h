#pragma once

#include <QObject>
#include <QStringList>

namespace corvane::shell {

// Takes drags of local files and folders away from the widget it watches,
// before the web view turns them into browser File objects (which carry no
// path), and reports them with their paths. Every other drag, such as text
// dragged within the page, is left to the widget.
class FileDropFilter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void dragEntered();
    void dragMoved();
    void dragLeft();
    void dropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dragging_files_ = false;
};

}  // namespace corvane::shell
