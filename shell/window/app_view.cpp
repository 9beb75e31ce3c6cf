#include "window/app_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

namespace corvane::shell {

void AppView::contextMenuEvent(QContextMenuEvent* event) {
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (!request || !request->isContentEditable()) return;

    using Edit = QWebEngineContextMenuRequest::EditFlag;
    const std::pair<QWebEnginePage::WebAction, Edit> commands[] = {
        {QWebEnginePage::Cut, Edit::CanCut},
        {QWebEnginePage::Copy, Edit::CanCopy},
        {QWebEnginePage::Paste, Edit::CanPaste},
    };
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [command, allowed] : commands) {
        // A password field allows paste only; the page decides, not the menu.
        QAction* action = menu->addAction(page()->action(command)->text());
        action->setEnabled(request->editFlags().testFlag(allowed));
        connect(action, &QAction::triggered, this, [this, command = command] { triggerPageAction(command); });
    }
    menu->popup(event->globalPos());
}

}  // namespace corvane::shell
