#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::cli {

// The bytes of a batch as its progress line tells them: sent of the whole,
// the whole being every file's size from the start (as far as known) less
// the files that leave it unsent (already sent before, failed for good).
class BatchBytes {
public:
    // Each file's size, none where it could not be read.
    explicit BatchBytes(std::vector<std::optional<std::uint64_t>> sizes);

    // What the request carrying the file has sent of it; a request made
    // again starts from 0 and its bytes go over the line again.
    void sending(std::uint64_t sent);
    void file_sent(std::size_t file);
    void file_left(std::size_t file);
    // The attempt failed and the file waits for another.
    void attempt_ended() { current_ = 0; }

    std::uint64_t sent() const { return done_ + current_; }
    std::optional<std::uint64_t> total() const;
    std::optional<std::uint64_t> remaining() const;
    // Every byte that went over the line, for the speed.
    std::uint64_t moved() const { return moved_; }

private:
    std::vector<std::optional<std::uint64_t>> sizes_;
    std::uint64_t whole_ = 0;
    std::size_t unknown_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t current_ = 0;
    std::uint64_t moved_ = 0;
};

}  // namespace corvane::cli
