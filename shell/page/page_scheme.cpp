#include "page/page_scheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "config/build_config.h"
#include "page/content_policy.h"
#include "page/web_app_link.h"

namespace corvane::shell {
namespace {

constexpr char kIndexPath[] = "/index.html";
constexpr char kAssetsFolder[] = "/assets/";

QByteArray content_type_of(const QString& resource) {
    static const QMimeDatabase mime_types;
    return mime_types.mimeTypeForFile(resource, QMimeDatabase::MatchExtension).name().toUtf8();
}

}  // namespace

QUrl page_url(const QString& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kPageScheme));
    url.setHost(QString::fromLatin1(kPageHost));
    url.setPath(path);
    return url;
}

bool is_page_url(const QUrl& url) {
    return url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String(kPageHost);
}

std::optional<QString> page_file_path(const QUrl& url) {
    if (!is_page_url(url)) return std::nullopt;
    // The engine cleans "." and ".." out of a path before asking, but an
    // encoded separator is no separator to it, so "..%2f" reaches us whole:
    // decoded, it would climb out of the page into the rest of the program.
    const QString written = url.path(QUrl::FullyEncoded);
    for (const QLatin1String separator : {QLatin1String("%2f"), QLatin1String("%5c")}) {
        if (written.contains(separator, Qt::CaseInsensitive)) return std::nullopt;
    }
    const QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (path == QLatin1String("/") || path == QLatin1String(kIndexPath)) return QString::fromLatin1(kIndexPath);
    if (!path.startsWith(QLatin1String(kAssetsFolder)) || path.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        return std::nullopt;
    }
    return path;
}

bool is_app_document(const QUrl& url) { return page_file_path(url) == QLatin1String(kIndexPath); }

void register_page_scheme() {
    QWebEngineUrlScheme scheme(kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so the page is a secure context; CORS-enabled, because module
    // scripts and fonts are fetched in CORS mode even from their own origin.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    const std::optional<QString> path = page_file_path(url);
    if (!path) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);

    const QString resource = QStringLiteral(":/page") + *path;
    if (!QFileInfo(resource).isFile()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);

    // The job owns the device it reads from, and may outlive this call.
    auto* file = new QFile(resource, job);
    if (!file->open(QIODevice::ReadOnly)) return job->fail(QWebEngineUrlRequestJob::RequestFailed);
    if (*path != QLatin1String(kIndexPath)) return job->reply(content_type_of(resource), file);

    auto* document = new QBuffer(job);
    const QUrl web_app(QString::fromUtf8(config::kWebAppUrl));
    document->setData(with_content_policy(with_web_app_link(file->readAll(), web_app)));
    document->open(QIODevice::ReadOnly);
    job->reply("text/html", document);
}

}  // namespace corvane::shell
