#pragma once

#include <string>

#include "services/keychain/credential_store.h"

namespace corvane {

// The macOS keychain through its `security` command-line tool, one child
// process per operation. Built everywhere, so that a stand-in tool can test it.
class SecurityToolStore final : public CredentialStore {
public:
    // `program` is looked up on PATH when it has no slash.
    explicit SecurityToolStore(std::string program = "security") : program_(std::move(program)) {}

protected:
    Result<std::optional<std::string>> lookup(std::string_view account) const override;
    Result<void> write(std::string_view account, std::string_view value) const override;
    bool remove(std::string_view account) const override;

private:
    std::string program_;
};

}  // namespace corvane
