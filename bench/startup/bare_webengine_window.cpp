// A window of the same size as the app's showing a one-line page: what any
// Qt WebEngine program costs before it does anything of its own.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(820, 900);
    view.setHtml(QStringLiteral("<!doctype html><title>Bare</title><p>Hello.</p>"));
    view.show();
    return app.exec();
}
