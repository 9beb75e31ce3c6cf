#pragma once

#include <QByteArray>
#include <QStringList>

#include "config/build_config.h"

namespace corvane::shell {

// The web engine opens a DevTools port when QTWEBENGINE_REMOTE_DEBUGGING is
// set, or a --remote-debugging-port switch comes in QTWEBENGINE_CHROMIUM_FLAGS
// or after --webEngineArgs on the command line. Whoever connects to it drives
// the page, and through the bridge every command of the core as this user:
// on a machine with other users, any of them. The end-to-end tests and the
// development scripts need it; a package build opens none unless it was
// built to (CORVANE_ALLOW_REMOTE_DEBUGGING).

// Whether one of Chromium's switches ("--name=value", or "-name=value")
// asks for a debugging port.
bool opens_debugging_port(QStringView chromium_switch);

// QTWEBENGINE_CHROMIUM_FLAGS without the switches that ask for a port.
QByteArray chromium_flags_without_debugging_port(const QByteArray& flags);

// The command line (without the program) without the switches that ask for
// a port among those it hands to the engine, after --webEngineArgs; before
// it, nothing is the engine's.
QStringList arguments_without_debugging_port(const QStringList& arguments);

// Before the engine starts. A launch that asks for a port gets a warning on
// standard error naming the risk when `allowed` (this build's setting);
// otherwise the request is taken out of the environment and of `argv`
// (shortening `argc`), so that the engine opens none, and standard error
// says so.
void apply_remote_debugging_rule(int& argc, char** argv, bool allowed = config::kAllowsRemoteDebugging);

}  // namespace corvane::shell
