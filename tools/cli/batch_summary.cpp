/*
 * Builds the sentences that tell how a batch went. In summary_text the counts pick the form:
 * failures or cancellations give a comma-separated list, while a batch with only uploads or only
 * skips gets a phrase that counts files. left_out_text works from a separate payload and lists its
 * parts in the order of kLeftOutKinds.
 */
#include "batch_summary.h"

#include <array>
#include <cstdint>
#include <vector>

#include <fmt/core.h>

namespace corvane::cli {
namespace {

std::string files_count(std::size_t count, std::string_view what) {
    return count == 1 ? fmt::format("1 file {}", what) : fmt::format("{} files {}", count, what);
}

struct LeftOutKind {
    const char* key;
    const char* one;
    const char* many;
};

constexpr std::array kLeftOutKinds{
    LeftOutKind{"unsupported", "unsupported file", "unsupported files"},
    LeftOutKind{"unreadableNames", "file with an unreadable name", "files with unreadable names"},
    LeftOutKind{"unreadableFolders", "folder that couldn't be read", "folders that couldn't be read"},
};

}  // namespace

std::string already_in_phrase(std::string_view graph_name) {
    return graph_name.empty() ? "already sent" : fmt::format("already in {}", graph_name);
}

std::string summary_text(const BatchCounts& counts, std::string_view skipped_graph, std::string_view graph_name) {
    // The names bind by position, so they must follow the order of BatchCounts's fields; all are
    // std::size_t, and a swap would still compile.
    const auto& [uploaded, skipped, failed, cancelled] = counts;
    const std::string cancelled_part = cancelled > 0 ? fmt::format(", {} cancelled", cancelled) : "";
    // Files already sent are in the graph as much as those uploaded, so they
    // are told right after them.
    std::string in_graph = fmt::format("{} uploaded", uploaded);
    if (skipped > 0) in_graph += fmt::format(", {} {}", skipped, already_in_phrase(skipped_graph));

    if (failed > 0) return fmt::format("{}, {} failed{}", in_graph, failed, cancelled_part);
    if (cancelled > 0) return in_graph + cancelled_part;
    // With 0 uploaded and 2 skipped this reads "2 files already in Research", leaving out the "0
    // uploaded" that in_graph starts with.
    if (skipped > 0) return uploaded > 0 ? in_graph : files_count(skipped, already_in_phrase(skipped_graph));
    const std::string files_uploaded = files_count(uploaded, "uploaded");
    return graph_name.empty() ? files_uploaded : fmt::format("{} to {}", files_uploaded, graph_name);
}

std::string left_out_text(const Json& payload) {
    std::vector<std::string> parts;
    for (const LeftOutKind& kind : kLeftOutKinds) {
        const Json& value = payload.contains(kind.key) ? payload[kind.key] : Json();
        // A missing or non-integer count reads as 0, and a count below 1 adds no part.
        const std::int64_t count = value.is_number_integer() ? value.get<std::int64_t>() : 0;
        if (count == 1) parts.push_back(fmt::format("1 {}", kind.one));
        if (count > 1) parts.push_back(fmt::format("{} {}", count, kind.many));
    }
    if (parts.empty()) return "";
    std::string listed = parts.back();
    if (parts.size() > 1) {
        listed = parts.front();
        // Stops before the last part, which "and" introduces: three parts read "A, B and C", while
        // two skip the loop and read "A and B".
        for (std::size_t i = 1; i + 1 < parts.size(); ++i) listed += ", " + parts[i];
        listed += " and " + parts.back();
    }
    return listed + " left out";
}

}  // namespace corvane::cli
