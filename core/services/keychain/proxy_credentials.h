#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/http/proxy_sign_ins.h"
#include "services/keychain/credential_store.h"

namespace corvane {

// A proxy's user name and password are one entry of their own, named
// "proxy host:port": no account entry can bear a name with a space, and a
// sign-out, which forgets the account's entries by name, leaves it, as the
// next account needs the same way out of the same network.
std::string proxy_entry_name(std::string_view proxy);

// Absent when none is kept or the kept value cannot be read as a login.
Result<std::optional<ProxyLogin>> read_proxy_login(const CredentialStore& store, std::string_view proxy);

Result<void> keep_proxy_login(const CredentialStore& store, std::string_view proxy, const ProxyLogin& login);

}  // namespace corvane
