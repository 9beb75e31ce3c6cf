#pragma once

#include <QObject>
#include <QStringList>
#include <QWidget>

namespace corvane::shell {

// Takes drags of local files and folders away from the widget it watches,
// before the web view turns them into browser File objects (which carry no
// path), and reports them with their paths. Every other drag, such as text
// dragged within the page, is left to the widget.
class FileDropFilter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches `widget` and every widget put inside it, now or later: the web
    // view draws through a child it may replace, and drags reach that child
    // before the view.
    void watch(QWidget* widget);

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
