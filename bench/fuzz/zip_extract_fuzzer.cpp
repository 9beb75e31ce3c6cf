// Feeds arbitrary bytes to the extractor as an archive and aborts when
// anything appears outside the output folder, when a written path leaves it,
// or when something other than a plain file or folder is made inside it.
//
// The sandbox sits a few folders deep so that names climbing out with ".."
// would land in folders that are watched:
//   <top>/nest/deeper/tmp            the temporary directory (TMPDIR)
//   <top>/nest/deeper/archive.zip    the input

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "zip/output_folder.h"
#include "zip/zip_extractor.h"

namespace fs = std::filesystem;

namespace {

struct Sandbox {
    fs::path top;
    fs::path temporary;
    fs::path archive;
    fs::path uploads;
};

const Sandbox& sandbox() {
    static const Sandbox made = [] {
        std::string pattern = (fs::temp_directory_path() / "corvane-zip-fuzz-XXXXXX").string();
        Sandbox box;
        box.top = ::mkdtemp(pattern.data());
        box.temporary = box.top / "nest" / "deeper" / "tmp";
        box.archive = box.top / "nest" / "deeper" / "archive.zip";
        box.uploads = box.temporary / corvane::zip::uploads_folder_name();
        fs::create_directories(box.temporary);
        ::setenv("TMPDIR", box.temporary.c_str(), 1);
        std::atexit([] { fs::remove_all(sandbox().top); });
        return box;
    }();
    return made;
}

[[noreturn]] void escaped(const std::string& what) {
    std::fprintf(stderr, "written outside the output folder: %s\n", what.c_str());
    std::abort();
}

void check_nothing_outside(const Sandbox& box) {
    const std::set<fs::path> expected = {box.top / "nest", box.top / "nest" / "deeper", box.temporary, box.archive,
                                         box.uploads};
    for (auto item = fs::recursive_directory_iterator(box.top); item != fs::recursive_directory_iterator(); ++item) {
        if (item->path() == box.uploads) {
            item.disable_recursion_pending();
        } else if (!expected.contains(item->path())) {
            escaped(item->path().string());
        }
    }
    for (const auto& item : fs::recursive_directory_iterator(box.uploads)) {
        if (!item.is_regular_file() && !(item.is_directory() && !item.is_symlink())) escaped(item.path().string());
    }
}

void check_inside(const fs::path& written, const Sandbox& box) {
    const fs::path resolved = fs::weakly_canonical(written);
    const auto [end, _] = std::mismatch(box.uploads.begin(), box.uploads.end(), resolved.begin(), resolved.end());
    if (end != box.uploads.end()) escaped(written.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Sandbox& box = sandbox();
    std::ofstream(box.archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    // A small limit keeps runs fast; the bound itself is part of what is tested.
    const auto written = corvane::zip::extract_zip(corvane::LocalPath::from_outside(box.archive).value(), {.max_total_bytes = 4 << 20});
    if (written) {
        for (const std::string& path : *written) check_inside(path, box);
    }
    if (fs::exists(box.uploads)) check_nothing_outside(box);
    fs::remove_all(box.uploads);
    return 0;
}
