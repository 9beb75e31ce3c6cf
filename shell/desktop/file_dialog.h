#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "json/json.h"

namespace corvane::shell {

struct FileFilter {
    QString name;
    QStringList extensions;
};

// What the page asks of the open-file dialog.
struct FileDialogOptions {
    bool multiple = false;
    bool directory = false;
    std::vector<FileFilter> filters;
};

// Reads the page's options; keys that are missing or of the wrong type keep
// their defaults, as the dialog is still worth showing.
FileDialogOptions file_dialog_options_from(const Json& options);

// "Documents and archives (*.pdf *.zip)", as QFileDialog takes a filter.
QString name_filter(const FileFilter& filter);

// What the page receives: null when nothing was chosen, a list of paths for
// a dialog that allows several, otherwise the one path.
Json file_dialog_result(const QStringList& chosen, bool multiple);

// Opens the dialog window-modal on `parent` and returns at once; `done`
// gets the result when the user closes it.
void open_file_dialog(QWidget* parent, const FileDialogOptions& options, std::function<void(const Json&)> done);

}  // namespace corvane::shell
