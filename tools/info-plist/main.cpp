// Writes the macOS bundle's Info.plist to the file named on the command line;
// the build runs it on every system so the file is checked everywhere.
#include <cstdio>
#include <fstream>

#include "tools/info-plist/info_plist.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: corvane-info-plist OUTPUT\n", stderr);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << corvane::info_plist();
    out.close();
    if (!out) {
        std::fprintf(stderr, "corvane-info-plist: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
