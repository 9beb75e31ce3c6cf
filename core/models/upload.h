#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace corvane {

// Where the account had sent the same content before, and when: the reason
// an upload was skipped.
struct AlreadySent {
    std::string graph_id;
    std::string graph_name;
    std::string sent_at;  // ISO 8601, UTC

    bool operator==(const AlreadySent&) const = default;
};

// What a successful upload gives the page. `status` is always "processing":
// the backend builds the graph from the file after it has answered.
struct UploadResult {
    std::string file_id;
    std::string filename;
    std::uint64_t size_bytes = 0;
    std::string status = "processing";
    std::string graph_id;
    std::optional<std::string> node_key;
    // Set only for a file not sent because the graph has it: the other
    // fields are then those of the earlier upload. Shown to the page as
    // "alreadyIn" after the others, and not at all otherwise.
    std::optional<AlreadySent> already_in = std::nullopt;

    bool operator==(const UploadResult&) const = default;
};

void to_json(Json& json, const UploadResult& result);

// The payload of an "upload-status" event.
struct UploadStatusEvent {
    std::string kind;  // "started", "complete" or "failed"
    std::string filename;
    std::optional<std::string> message;  // the error's message, for "failed" only

    static UploadStatusEvent started(std::string filename) { return {"started", std::move(filename), {}}; }
    static UploadStatusEvent complete(std::string filename) { return {"complete", std::move(filename), {}}; }
    static UploadStatusEvent failed(std::string filename, std::string message) {
        return {"failed", std::move(filename), std::move(message)};
    }
};

void to_json(Json& json, const UploadStatusEvent& event);

}  // namespace corvane
