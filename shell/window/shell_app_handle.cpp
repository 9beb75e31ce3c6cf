#include "window/shell_app_handle.h"

#include <cstdlib>

#include "log/file_logging.h"

namespace corvane::shell {

ShellResult ShellAppHandle::emit(std::string_view event, const Json& payload) {
    Q_EMIT eventEmitted(QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())),
                        QString::fromStdString(dump_json(payload)));
    return {};
}

ShellResult ShellAppHandle::notify_unless_seen(std::string_view message) {
    Q_EMIT noticeRequested(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    return {};
}

ShellResult ShellAppHandle::show_in_folder(const std::string& path) {
    Q_EMIT showInFolderRequested(QString::fromStdString(path));
    return {};
}

void ShellAppHandle::watching_changed(const WatchingSummary& summary) {
    Q_EMIT watchingChanged(static_cast<qulonglong>(summary.folders), summary.paused);
}

void ShellAppHandle::upload_batch_changed(UploadBatchState state) {
    Q_EMIT uploadBatchChanged(static_cast<int>(state));
}

void ShellAppHandle::exit(int code) {
    log::flush_file_logging();
    std::_Exit(code);
}

}  // namespace corvane::shell
