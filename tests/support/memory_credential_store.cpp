/*
 * Holds credentials in a map and plays failures chosen beforehand. Each override takes the lock,
 * records its operation, and only then looks for a failure, so refused calls appear in the record
 * too. put() and entries() bypass both the record and the failures, which lets a test prepare and
 * inspect the store without disturbing either.
 */
#include "memory_credential_store.h"

#include <algorithm>

namespace corvane::testing {

void MemoryCredentialStore::put(const std::string& account, const std::string& value) {
    std::lock_guard lock(mutex_);
    entries_[account] = value;
}

std::map<std::string, std::string> MemoryCredentialStore::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> MemoryCredentialStore::operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

void MemoryCredentialStore::fail_lookups_with(AppError error) {
    std::lock_guard lock(mutex_);
    lookup_failure_ = std::move(error);
}

void MemoryCredentialStore::fail_writes_of(const std::string& account, AppError error) {
    std::lock_guard lock(mutex_);
    // A second failure for the same account replaces the first.
    write_failures_.insert_or_assign(account, std::move(error));
}

void MemoryCredentialStore::drop_writes_of(const std::string& account) {
    std::lock_guard lock(mutex_);
    dropped_writes_.push_back(account);
}

Result<std::optional<std::string>> MemoryCredentialStore::lookup(std::string_view account) const {
    std::lock_guard lock(mutex_);
    operations_.push_back("get " + std::string(account));
    // Applies to every account, stored or not.
    if (lookup_failure_) return std::unexpected(*lookup_failure_);
    const auto found = entries_.find(std::string(account));
    // An unknown account is a success holding nothing, not an error.
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

Result<void> MemoryCredentialStore::write(std::string_view account, std::string_view value) const {
    std::lock_guard lock(mutex_);
    operations_.push_back("set " + std::string(account));
    // Looked up before the dropped writes, so an account set up for both reports the error.
    if (const auto failure = write_failures_.find(account); failure != write_failures_.end()) {
        return std::unexpected(failure->second);
    }
    // A dropped write leaves the former value, or none, in place, so reading back a changed value
    // shows the mismatch.
    if (std::ranges::find(dropped_writes_, account) == dropped_writes_.end()) entries_[std::string(account)] = value;
    return {};
}

void MemoryCredentialStore::refuse_deletes(bool refused) {
    std::lock_guard lock(mutex_);
    deletes_refused_ = refused;
}

bool MemoryCredentialStore::remove(std::string_view account) const {
    std::lock_guard lock(mutex_);
    operations_.push_back("delete " + std::string(account));
    if (deletes_refused_) return false;
    // Removing an account that is not there still counts as success.
    entries_.erase(std::string(account));
    return true;
}

}  // namespace corvane::testing
