#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/keychain/credential_store.h"

namespace corvane::testing {

// A credential store in memory that can be told to fail, and that records
// every operation ("get refresh_token", "set user_email", "delete …") in order.
// The read-back check on save is the real one of the base class.
class MemoryCredentialStore final : public CredentialStore {
public:
    void put(const std::string& account, const std::string& value);
    std::map<std::string, std::string> entries() const;
    std::vector<std::string> operations() const;

    // Every later lookup fails with `error`, as an unreachable store does.
    void fail_lookups_with(AppError error);
    // Every later save of `account` fails with `error`.
    void fail_writes_of(const std::string& account, AppError error);
    // Later saves of `account` report success but keep nothing.
    void drop_writes_of(const std::string& account);
    // Whether later deletes are refused and keep every entry, as a locked
    // keyring whose unlock is declined does.
    void refuse_deletes(bool refused);

protected:
    Result<std::optional<std::string>> lookup(std::string_view account) const override;
    Result<void> write(std::string_view account, std::string_view value) const override;
    bool remove(std::string_view account) const override;

private:
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::string> entries_;
    mutable std::vector<std::string> operations_;
    std::optional<AppError> lookup_failure_;
    std::map<std::string, AppError, std::less<>> write_failures_;
    std::vector<std::string> dropped_writes_;
    bool deletes_refused_ = false;
};

}  // namespace corvane::testing
