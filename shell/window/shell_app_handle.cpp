#include "window/shell_app_handle.h"

#include <cstdlib>

#include "log/file_logging.h"

namespace corvane::shell {

ShellResult ShellAppHandle::emit(std::string_view event, const Json& payload) {
    Q_EMIT eventEmitted(QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())),
                        QString::fromStdString(dump_json(payload)));
    return {};
}

void ShellAppHandle::exit(int code) {
    log::flush_file_logging();
    std::_Exit(code);
}

}  // namespace corvane::shell
