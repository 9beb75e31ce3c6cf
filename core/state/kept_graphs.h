#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

namespace corvane {

// The graph a file kept for later was dropped for, as the list keeps it.
struct KeptGraph {
    std::string id;
    std::string name;

    bool operator==(const KeptGraph&) const = default;
};

// The graphs of the files this run read back from the kept list: such a
// file goes to its graph when it is sent, and is kept for it again, whatever
// graph this run has chosen since, until it leaves the list (see
// commands/pending_uploads). The signed-in account's only.
struct KeptGraphs {
    std::map<std::string, KeptGraph, std::less<>> by_path;
    // The list's paths as this run last read or wrote it: the ones a file
    // can leave.
    std::set<std::string, std::less<>> listed;
    // Kept files whose upload failed. A front end keeps no failed file on
    // its list, yet may send it again: until it is sent or cancelled, it
    // keeps its graph off the list too.
    std::set<std::string, std::less<>> failed;

    // A file sent to a graph its front end named is kept for that graph
    // while it is on the list, so that a save naming no graph for it agrees.
    void keep_if_listed(const std::string& path, KeptGraph graph) {
        if (listed.contains(path)) by_path.insert_or_assign(path, std::move(graph));
    }

    // Once the upload of a kept file ends: a failed one stays kept; one sent
    // or cancelled, off the list, leaves it (on the list, the next save tells).
    void upload_ended(const std::string& path, bool failed_now) {
        if (!by_path.contains(path)) return;
        if (failed_now) {
            failed.insert(path);
            return;
        }
        failed.erase(path);
        if (!listed.contains(path)) by_path.erase(path);
    }

    void forget() {
        by_path.clear();
        listed.clear();
        failed.clear();
    }
};

}  // namespace corvane
