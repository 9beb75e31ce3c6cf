#pragma once

#include <QObject>
#include <string>

namespace corvane::shell {

// Files the platform opens with the running app (macOS sends them as
// QFileOpenEvents to the application object, before and after start-up).
class FileOpenEvents final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void opened(const std::string& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace corvane::shell
