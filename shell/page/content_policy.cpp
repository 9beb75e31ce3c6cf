#include "page/content_policy.h"

#include <QRegularExpression>

namespace corvane::shell {
namespace {

// Where the meta element goes: after the head's start tag; failing that,
// after the doctype (anything before it would switch the page to quirks
// mode); failing that, at the very start, where the parser still files it
// under the head.
qsizetype policy_insertion_point(const QString& html) {
    static const QRegularExpression head_tag(QStringLiteral("<head(\\s[^>]*)?>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doctype(QStringLiteral("<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&head_tag, &doctype}) {
        const QRegularExpressionMatch match = pattern->match(html);
        if (match.hasMatch()) return match.capturedEnd();
    }
    return 0;
}

}  // namespace

QByteArray with_content_policy(const QByteArray& html) {
    const QString text = QString::fromUtf8(html);
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
                             .arg(QString::fromLatin1(kContentSecurityPolicy));
    QString out = text;
    out.insert(policy_insertion_point(text), meta);
    return out.toUtf8();
}

}  // namespace corvane::shell
