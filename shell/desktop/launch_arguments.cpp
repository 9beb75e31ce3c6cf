/*
 * Turns the command line into a request that says whether to run, print something or refuse, and
 * carries the files to open. read_launch_arguments only decides; answer_without_window then prints
 * and gives an exit status, or gives none when the app should go on to start.
 * opened_urls_from_files brings the collected paths and URLs into one form. Options meant for Qt
 * are recognised only to step over them and their values.
 */
#include "desktop/launch_arguments.h"

#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>

#include "app/xdg_autostart.h"
#include "config/build_config.h"

namespace corvane::shell {
namespace {

// Qt takes these from the command line itself, in "-name" and "--name" form;
// refusing them would break launches that choose a platform or a style.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "geometry", "qwindowtitle",       "title",         "qwindowicon", "icon",
    "session",  "display",            "name",          "style",  "stylesheet",
};
// These take no value, so one written with "=" is refused.
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

bool names_one_of(const QString& option_name, std::span<const std::string_view> names) {
    for (std::string_view name : names) {
        if (option_name == QLatin1String(name.data(), static_cast<qsizetype>(name.size()))) return true;
    }
    return false;
}

// "file:" in any form, or any "scheme://": a URL; everything else (also a
// file name with a colon in it) is a path.
bool is_url(const QString& argument) {
    // "file:" counts without slashes, but other schemes need "://", so "FILE:a.txt" is a URL and
    // "notes:1.txt" a path.
    static const QRegularExpression url_start(QStringLiteral("^(file:|[A-Za-z][A-Za-z0-9+.-]*://)"),
                                              QRegularExpression::CaseInsensitiveOption);
    return url_start.match(argument).hasMatch();
}

LaunchRequest refuse(QString problem) {
    return {.action = LaunchRequest::Action::Refuse, .files = {}, .problem = std::move(problem)};
}

}  // namespace

// Expects the arguments without the program name, which would otherwise be taken for a file. They
// are read left to right, and the first help, version or refusal ends the reading: "--help
// --bogus" shows the help, "--bogus --help" is refused. Files collected before that are dropped.
LaunchRequest read_launch_arguments(const QStringList& arguments) {
    LaunchRequest request;
    bool options_ended = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options_ended || !argument.startsWith(QLatin1Char('-'))) {
            // An empty argument is dropped, as it would later resolve to the working directory
            // itself.
            if (!argument.isEmpty()) request.files.push_back(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            options_ended = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return {.action = LaunchRequest::Action::ShowHelp, .files = {}, .problem = {}};
        } else if (argument == QLatin1String("--version")) {
            return {.action = LaunchRequest::Action::ShowVersion, .files = {}, .problem = {}};
        } else if (argument == QLatin1String(kHiddenLaunchArgument.data(),
                                             static_cast<qsizetype>(kHiddenLaunchArgument.size()))) {
            request.hidden = true;
        } else if (argument == QLatin1String(kWebEngineArguments)) {
            // Nothing from here on is read as a file or an option; what was collected so far is
            // kept.
            break;
        } else {
            // One or two dashes are stripped and the name ends at the first "=": "--style=fusion"
            // gives bare "style=fusion" and name "style". A lone "-" leaves an empty name and is
            // refused.
            const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            const QString name = bare.section(QLatin1Char('='), 0, 0);
            if (names_one_of(name, kQtFlags) && name == bare) continue;
            if (!names_one_of(name, kQtOptionsWithValue)) {
                return refuse(QStringLiteral("unknown option '%1'").arg(argument));
            }
            if (name != bare) continue;  // the value came with "="
            if (i + 1 == arguments.size()) return refuse(QStringLiteral("option '%1' needs a value").arg(argument));
            // Steps over the value whatever it looks like, so in "-platform --hidden" the second
            // word counts as the platform and doesn't set hidden.
            ++i;
        }
    }
    return request;
}

std::vector<std::string> opened_urls_from_files(const QStringList& files, const QDir& working_directory) {
    std::vector<std::string> urls;
    for (const QString& file : files) {
        if (is_url(file)) {
            urls.push_back(file.toStdString());
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(working_directory.absoluteFilePath(file));
        urls.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    return urls;
}

QString version_text() {
    return QStringLiteral("%1 %2\n").arg(QLatin1String(config::kProductName), QLatin1String(config::kVersion));
}

// Written by hand, so a change to the options in read_launch_arguments must be repeated here.
// Command names get no special treatment there: "graphs" reaching it is taken as a file.
QString help_text() {
    return QStringLiteral(
        "Usage: corvane [OPTION]... [FILE|URL]...\n"
        "Send files to your Corvane graphs. Each FILE (a path, or a file:// URL) is\n"
        "uploaded to the chosen graph once you are signed in; ZIP archives are unpacked\n"
        "first. If Corvane is already running, the files are handed to that window.\n"
        "\n"
        "Options:\n"
        "      --hidden   start in the tray without showing the window (as at login)\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "      --         treat every later argument as a file, even if it starts with '-'\n"
        "Qt's own options (such as -platform NAME or -style NAME) are passed to Qt.\n"
        "\n"
        "Commands, run without a window (corvane COMMAND --help tells each):\n"
        "  upload PATH...   send files, folders and ZIP archives into a graph\n"
        "  sign-in          sign in (the password is asked, or read from standard input)\n"
        "  sign-out         sign out\n"
        "  graphs           list your graphs\n"
        "  status           say who is signed in\n"
        "A file named like a command opens in the window as ./NAME or after --.\n"
        "\n"
        "Environment:\n"
        "  CORVANE_API_BASE_URL  address of the Corvane backend, instead of the built-in one\n"
        "  XDG_STATE_HOME        the log, corvane.log, is written to $XDG_STATE_HOME/corvane/\n"
        "                        (default ~/.local/state/corvane/)\n"
        "  TMPDIR                folder under which ZIP archives are unpacked (default /tmp)\n"
        "\n"
        "Exit status: 0 when the window is closed (unless the app is kept running in the\n"
        "tray) or Quit is chosen, 1 when the app cannot start, 2 for arguments it does\n"
        "not accept.\n");
}

QString usage_error_text(const QString& problem) {
    return QStringLiteral("corvane: %1\nTry 'corvane --help' for the options it accepts.\n").arg(problem);
}

// No value means the app should go on to start; otherwise the value is the exit status. Requested
// text goes to stdout and a refusal to stderr, so it doesn't mix with output a caller captures.
std::optional<int> answer_without_window(const LaunchRequest& request) {
    switch (request.action) {
        case LaunchRequest::Action::Run:
            return std::nullopt;
        case LaunchRequest::Action::ShowHelp:
            std::fputs(qUtf8Printable(help_text()), stdout);
            return 0;
        case LaunchRequest::Action::ShowVersion:
            std::fputs(qUtf8Printable(version_text()), stdout);
            return 0;
        case LaunchRequest::Action::Refuse:
            std::fputs(qUtf8Printable(usage_error_text(request.problem)), stderr);
            return kUsageErrorStatus;
    }
    // Reached only for an action outside the enumerators above, which is then treated like Run.
    return std::nullopt;
}

}  // namespace corvane::shell
