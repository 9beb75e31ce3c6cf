#pragma once

#include <QDir>
#include <QStringList>
#include <string>
#include <vector>

namespace corvane::shell {

// The files a launch names, as the URLs the core's opened-file intake takes:
// URLs as given (the desktop entry passes file URLs), plain paths as the file
// they name relative to `working_directory`, which only the launching process
// knows. Options (anything starting with "-") are not files.
std::vector<std::string> opened_urls_from_arguments(const QStringList& arguments, const QDir& working_directory);

}  // namespace corvane::shell
