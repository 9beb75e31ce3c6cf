/*
 * Picks the credential store backend when the program is compiled; callers own the result and see
 * only the `CredentialStore` interface.
 */
#include "services/keychain/platform_credential_store.h"

#ifdef __APPLE__
#include "services/keychain/security_tool_store.h"
#else
#include "services/keychain/secret_service_store.h"
#endif

namespace corvane {

std::unique_ptr<CredentialStore> make_platform_credential_store() {
#ifdef __APPLE__
    return std::make_unique<SecurityToolStore>("security");
#else
    return std::make_unique<SecretServiceStore>();
#endif
}

}  // namespace corvane
