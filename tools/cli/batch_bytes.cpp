/*
 * Keeps running sums, so progress can be read without walking the files again. The bytes of the
 * file under way sit in current_ until file_sent books the file in done_ or file_left takes it out
 * of the whole; both then set current_ to 0 for the next file.
 */
#include "batch_bytes.h"

namespace corvane::cli {

BatchBytes::BatchBytes(std::vector<std::optional<std::uint64_t>> sizes) : sizes_(std::move(sizes)) {
    for (const auto& size : sizes_) {
        if (size) whole_ += *size;
        else ++unknown_;
    }
}

void BatchBytes::sending(std::uint64_t sent) {
    // Reports of 100, then 30 after a restart, add 100 and 30: moved_ is 130 while current_ is 30.
    if (sent > current_) moved_ += sent - current_;
    else if (sent < current_) moved_ += sent;
    current_ = sent;
}

void BatchBytes::file_sent(std::size_t file) {
    const std::optional<std::uint64_t> size = sizes_.at(file);
    done_ += size.value_or(current_);
    if (!size) {
        // Now known: what was sent of it.
        whole_ += current_;
        --unknown_;
        sizes_[file] = current_;
    }
    current_ = 0;
}

void BatchBytes::file_left(std::size_t file) {
    if (const std::optional<std::uint64_t> size = sizes_.at(file)) {
        whole_ -= *size;
    } else {
        --unknown_;
    }
    // Leaves nothing to subtract should the same file leave again.
    sizes_[file] = 0;
    current_ = 0;
}

std::optional<std::uint64_t> BatchBytes::total() const {
    if (unknown_ > 0) return std::nullopt;
    return whole_;
}

std::optional<std::uint64_t> BatchBytes::remaining() const {
    const std::optional<std::uint64_t> whole = total();
    if (!whole) return std::nullopt;
    // Unsigned: without the check, a file that sent more than its first size could wrap this
    // around to a huge number.
    return *whole > sent() ? *whole - sent() : 0;
}

}  // namespace corvane::cli
