/*
 * Carries a file choice from the page's JSON options to a JSON result. The options are read
 * leniently into a struct, which sets up a Qt dialog that opens without blocking. When the dialog
 * finishes, accepted or not, the selection is turned into JSON and passed to the callback.
 */
#include "desktop/file_dialog.h"

#include <QFileDialog>

namespace corvane::shell {
namespace {

bool flag(const Json& options, const char* key) {
    const auto found = options.find(key);
    return found != options.end() && found->is_boolean() && found->get<bool>();
}

// A malformed filter is dropped without affecting the others, and so is one left without
// extensions, as its pattern list would be empty.
std::vector<FileFilter> filters_from(const Json& options) {
    std::vector<FileFilter> filters;
    const auto found = options.find("filters");
    if (found == options.end() || !found->is_array()) return filters;
    for (const Json& entry : *found) {
        if (!entry.is_object() || !entry.contains("extensions") || !entry["extensions"].is_array()) continue;
        FileFilter filter;
        if (entry.contains("name") && entry["name"].is_string()) {
            filter.name = QString::fromStdString(entry["name"].get<std::string>());
        }
        for (const Json& extension : entry["extensions"]) {
            if (extension.is_string()) filter.extensions << QString::fromStdString(extension.get<std::string>());
        }
        if (!filter.extensions.isEmpty()) filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace

FileDialogOptions file_dialog_options_from(const Json& options) {
    if (!options.is_object()) return {};
    return {flag(options, "multiple"), flag(options, "directory"), filters_from(options)};
}

QString name_filter(const FileFilter& filter) {
    QStringList patterns;
    for (const QString& extension : filter.extensions) patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(QLatin1Char(' ')));
}

Json file_dialog_result(const QStringList& chosen, bool multiple) {
    if (chosen.isEmpty()) return nullptr;
    if (!multiple) return chosen.front().toStdString();
    Json paths = Json::array();
    for (const QString& path : chosen) paths.push_back(path.toStdString());
    return paths;
}

void open_file_dialog(QWidget* parent, const FileDialogOptions& options, std::function<void(const Json&)> done) {
    auto* dialog = new QFileDialog(parent);
    // open() returns before the user answers, so the dialog has to free itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A folder choice wins over multiple here: with both set, one folder is picked, yet the result
    // is still a list.
    if (options.directory) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    QStringList filters;
    for (const FileFilter& filter : options.filters) filters << name_filter(filter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);

    // Copied because options is a reference that may be gone by the time the user answers.
    const bool multiple = options.multiple;
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, multiple, done = std::move(done)](int outcome) {
        // Cancelling passes an empty list, which becomes null, so the caller hears back either
        // way.
        done(file_dialog_result(outcome == QDialog::Accepted ? dialog->selectedFiles() : QStringList{}, multiple));
    });
    dialog->open();
}

}  // namespace corvane::shell
