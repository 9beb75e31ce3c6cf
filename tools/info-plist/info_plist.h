#pragma once

#include <string>

namespace corvane {

// The macOS application bundle's Info.plist: identity, version, icon, and a
// document type for every file type the app uploads and for ZIP archives, so
// that Finder's "Open With" offers the app for them.
std::string info_plist();

}  // namespace corvane
