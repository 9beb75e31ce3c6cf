#include "page/module_preload.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace corvane::shell {

QByteArray with_module_preloads(const QByteArray& html, const QStringList& modules) {
    static const QRegularExpression module_script(QStringLiteral("<script\\s[^>]*type=\"module\""),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(html);
    const QRegularExpressionMatch match = module_script.match(text);
    if (!match.hasMatch() || modules.isEmpty()) return html;

    QString links;
    for (const QString& module : modules) {
        links += QStringLiteral("<link rel=\"modulepreload\" href=\"%1\">").arg(module.toHtmlEscaped());
    }
    QString out = text;
    out.insert(match.capturedStart(), links);
    return out.toUtf8();
}

QStringList page_modules() {
    const QString root = QStringLiteral(":/page");
    QStringList modules;
    QDirIterator files(root, {QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) modules << files.next().mid(root.size());
    modules.sort();
    return modules;
}

}  // namespace corvane::shell
