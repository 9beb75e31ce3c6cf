// Unpacks one archive the way the app does, for timing beside bsdtar:
//   zip_extract_bench ARCHIVE
// The files land under $TMPDIR/corvane-uploads; the script points TMPDIR at
// a scratch folder and clears it between runs.

#include <cstdio>

#include "zip/zip_extractor.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE\n", argv[0]);
        return 2;
    }
    const auto archive = corvane::LocalPath::from_outside(argv[1]);
    if (!archive) {
        std::fprintf(stderr, "%s\n", archive.error().message().c_str());
        return 1;
    }
    const auto written = corvane::zip::extract_zip(*archive);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().message().c_str());
        return 1;
    }
    std::printf("%zu files\n", written->size());
    return 0;
}
