/*
 * Checks a path before asking the desktop shell to show it, and hands each failure back as an
 * AppError.
 */
#include "commands/show_in_folder.h"

#include <filesystem>

#include "errors/conversions.h"
#include "files/local_path.h"

namespace corvane::commands {

Result<void> show_in_folder(AppContext& context, std::string path) {
    const Result<LocalPath> file = LocalPath::from_outside(path);
    if (!file) return std::unexpected(file.error());
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined is answered as not
    // found.
    if (!std::filesystem::exists(file->text(), error)) return std::unexpected(AppError::file_not_found(file->text()));
    const ShellResult shown = context.app.show_in_folder(file->text());
    if (!shown) return std::unexpected(from_shell_error(shown.error()));
    return {};
}

}  // namespace corvane::commands
