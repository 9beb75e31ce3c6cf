#include "desktop/launch_arguments.h"

#include <QRegularExpression>
#include <QUrl>

namespace corvane::shell {
namespace {

// "file:" in any form, or any "scheme://": a URL; everything else (also a
// file name with a colon in it) is a path.
bool is_url(const QString& argument) {
    static const QRegularExpression url_start(QStringLiteral("^(file:|[A-Za-z][A-Za-z0-9+.-]*://)"),
                                              QRegularExpression::CaseInsensitiveOption);
    return url_start.match(argument).hasMatch();
}

}  // namespace

std::vector<std::string> opened_urls_from_arguments(const QStringList& arguments, const QDir& working_directory) {
    std::vector<std::string> urls;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) continue;
        if (is_url(argument)) {
            urls.push_back(argument.toStdString());
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(working_directory.absoluteFilePath(argument));
        urls.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    return urls;
}

}  // namespace corvane::shell
