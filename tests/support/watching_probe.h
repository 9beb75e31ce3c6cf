#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "app/folder_watching.h"

namespace corvane::testing {

// Watching as tests run it: a file settles in 150 ms, and a folder that
// cannot be watched is looked through every 800 ms.
inline constexpr WatchTiming kQuickWatchTiming{std::chrono::milliseconds(150), std::chrono::milliseconds(800)};

// How long an answer may take on a loaded machine (a sanitizer build beside
// other suites); a test waits that long only when it fails.
inline constexpr std::chrono::seconds kWatchPatience{20};

// Whether `holds` came true within the patience, looked at every 10 ms.
inline bool eventually(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + kWatchPatience;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Everything `take` hands over until `count` files came (or the patience ran
// out), and then for `quiet` more: long enough for a file that should not
// come to have come.
inline std::vector<WatchedFile> gather_watched(const std::function<std::vector<WatchedFile>()>& take,
                                               std::size_t count,
                                               std::chrono::milliseconds quiet = 6 * kQuickWatchTiming.settle) {
    std::vector<WatchedFile> gathered;
    (void)eventually([&] {
        for (WatchedFile& file : take()) gathered.push_back(std::move(file));
        return gathered.size() >= count;
    });
    std::this_thread::sleep_for(quiet);
    for (WatchedFile& file : take()) gathered.push_back(std::move(file));
    return gathered;
}

// Writes `content` to `path` in one go, closing it, and makes its folders.
inline void put_file(const std::filesystem::path& path, std::string_view content = "some bytes") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace corvane::testing
