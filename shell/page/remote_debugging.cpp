#include "page/remote_debugging.h"

#include <cstdio>

#include "desktop/launch_arguments.h"
#include "log/log.h"

namespace corvane::shell {
namespace {

constexpr char kRemoteDebuggingVariable[] = "QTWEBENGINE_REMOTE_DEBUGGING";
constexpr char kChromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The arguments that follow --webEngineArgs, as indexes into `arguments`.
qsizetype first_engine_argument(const QStringList& arguments) {
    const qsizetype marker = arguments.indexOf(QLatin1String(kWebEngineArguments));
    return marker < 0 ? arguments.size() : marker + 1;
}

}  // namespace

bool opens_debugging_port(QStringView chromium_switch) {
    // Chromium takes its switches with one dash as well as with two.
    if (chromium_switch.startsWith(u"--")) {
        chromium_switch = chromium_switch.mid(2);
    } else if (chromium_switch.startsWith(u'-')) {
        chromium_switch = chromium_switch.mid(1);
    } else {
        return false;
    }
    const qsizetype equals = chromium_switch.indexOf(u'=');
    return chromium_switch.left(equals < 0 ? chromium_switch.size() : equals) == u"remote-debugging-port";
}

QByteArray chromium_flags_without_debugging_port(const QByteArray& flags) {
    QList<QByteArray> kept = flags.simplified().split(' ');
    kept.removeIf([](const QByteArray& flag) { return flag.isEmpty() || opens_debugging_port(QString::fromUtf8(flag)); });
    return kept.join(' ');
}

QStringList arguments_without_debugging_port(const QStringList& arguments) {
    QStringList kept = arguments.first(first_engine_argument(arguments));
    for (qsizetype i = kept.size(); i < arguments.size(); ++i) {
        if (!opens_debugging_port(arguments[i])) kept.push_back(arguments[i]);
    }
    return kept;
}

void apply_remote_debugging_rule(int& argc, char** argv, bool allowed) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
    const QByteArray flags = qgetenv(kChromiumFlagsVariable);
    const bool asked = !qgetenv(kRemoteDebuggingVariable).isEmpty() ||
                       chromium_flags_without_debugging_port(flags) != flags.simplified() ||
                       arguments_without_debugging_port(arguments).size() != arguments.size();
    if (!asked) return;

    if (allowed) {
        std::fputs("corvane: warning: the remote debugging port is open. Any local user who can connect to it "
                   "controls this app as you: signs in, reads your files and uploads them. "
                   "Development builds only.\n",
                   stderr);
        log::warn("remote_debugging_port_open");
        return;
    }
    qunsetenv(kRemoteDebuggingVariable);
    qputenv(kChromiumFlagsVariable, chromium_flags_without_debugging_port(flags));
    int kept = 1;
    const qsizetype engine_from = first_engine_argument(arguments);
    for (int i = 1; i < argc; ++i) {
        if (i - 1 >= engine_from && opens_debugging_port(arguments[i - 1])) continue;
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    argc = kept;
    std::fputs("corvane: no remote debugging port is opened: this build does not allow one, as any local user "
               "could control the app through it.\n",
               stderr);
    log::warn("remote_debugging_port_refused");
}

}  // namespace corvane::shell
