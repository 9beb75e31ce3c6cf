#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace corvane::shell {

// Everything after it on the command line is handed to the web engine, not
// read by the app.
inline constexpr char kWebEngineArguments[] = "--webEngineArgs";

// What a launch asks for, read before any window or log exists, so that a
// question about the program (or a mistyped option) never opens a window.
struct LaunchRequest {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    QStringList files;  // Run: the files and URLs to open, in launch order
    QString problem;    // Refuse: what was wrong, for standard error
    bool hidden = false;  // Run: in the tray, with no window until asked for
};

// `arguments` without the program name. Qt's own options (with their values)
// and everything after --webEngineArgs are left to Qt; "--" ends the options,
// so that a file whose name starts with "-" can still be named.
LaunchRequest read_launch_arguments(const QStringList& arguments);

// The files a launch names, as the URLs the core's opened-file intake takes:
// URLs as given (the desktop entry passes file URLs), plain paths as the file
// they name relative to `working_directory`, which only the launching process
// knows.
std::vector<std::string> opened_urls_from_files(const QStringList& files, const QDir& working_directory);

QString version_text();
QString help_text();
// Standard error's answer to a refused launch.
QString usage_error_text(const QString& problem);

// The exit status of a launch refused for its arguments, as command-line
// programs use it.
inline constexpr int kUsageErrorStatus = 2;

// Answers a question about the program (on standard output) or a refused
// launch (on standard error) and gives the exit status; nothing for a launch
// that runs the app.
std::optional<int> answer_without_window(const LaunchRequest& request);

}  // namespace corvane::shell
