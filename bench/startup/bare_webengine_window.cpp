// A window of the same size as the app's showing a one-line page: what any
// Qt WebEngine program costs before it does anything of its own. With
// --software-scene-graph it draws as the app does, so that what that setting
// alone buys can be told from the rest.
#include <QApplication>
#include <QQuickWindow>
#include <QWebEngineView>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--software-scene-graph") == 0) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(820, 900);
    view.setHtml(QStringLiteral("<!doctype html><title>Bare</title><p>Hello.</p>"));
    view.show();
    return app.exec();
}
