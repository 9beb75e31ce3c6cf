#pragma once

namespace corvane::cli {

// Everything that is not one of the commands is for the window: `corvane`,
// `corvane FILE…`, `corvane --hidden`, `corvane --help`. The window program
// links the web engine, which the loader maps before main() runs; this
// program links none of it, so it is the front door and replaces itself
// with the window program, same process, same arguments (argv[0] too, which
// the desktop reads as the window's class). Returns only when that failed,
// with the exit status to end with, the reason told on standard error.
int hand_over_to_window(char** argv);

}  // namespace corvane::cli
