#include "services/keychain/secret_service_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "config/build_config.h"
#include "text/utf8.h"

namespace corvane {
namespace {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

// Matching ignores the schema name, so items made by other tools with the
// same two attributes (secret-tool store, say) are found too.
const SecretSchema* schema() {
    static const SecretSchema* const kSchema =
        secret_schema_new(config::kAppIdentifier, SECRET_SCHEMA_DONT_MATCH_NAME, "service",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return kSchema;
}

AttributesPtr attributes_for(std::string_view account) {
    const std::string account_text(account);
    return AttributesPtr(
        secret_attributes_build(schema(), "service", config::kAppIdentifier, "account", account_text.c_str(), nullptr));
}

std::string text_of(const ErrorPtr& error) { return error ? error->message : "unknown error"; }

// Whether the store answers a plain search, which asks for no secret and no
// unlocking: what tells a store that cannot be reached from one that said no.
bool answers_searches(SecretService* service, std::string_view account) {
    GError* raw_error = nullptr;
    const std::unique_ptr<GList, ItemListFree> items(secret_service_search_sync(
        service, schema(), attributes_for(account).get(), SECRET_SEARCH_NONE, nullptr, &raw_error));
    const ErrorPtr error(raw_error);
    return !error;
}

// The shared connection with an open session, so secrets travel encrypted.
std::expected<ServicePtr, std::string> connect() {
    GError* raw_error = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error));
    ErrorPtr error(raw_error);
    if (!service) return std::unexpected(text_of(error));
    return service;
}

}  // namespace

Result<std::optional<std::string>> SecretServiceStore::lookup(std::string_view account) const {
    const auto service = connect();
    if (!service) return std::unexpected(AppError::internal("Could not read Apple Keychain: " + service.error()));

    // Unlocking asks the desktop to show its usual prompt for a locked
    // keyring (one not unlocked at login, as with automatic login).
    GError* raw_error = nullptr;
    const std::unique_ptr<GList, ItemListFree> items(
        secret_service_search_sync(service->get(), schema(), attributes_for(account).get(),
                                   static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                                   nullptr, &raw_error));
    const ErrorPtr error(raw_error);
    // Whatever the store answers short of the secret (a declined or failed
    // unlock, an item that stays locked, one deleted by a sign-out running at
    // the same time) reads as no entry; only a store that cannot be reached
    // at all is a failure.
    if (error && !answers_searches(service->get(), account)) {
        return std::unexpected(AppError::internal("Could not read Apple Keychain: " + text_of(error)));
    }
    if (error || !items) return std::nullopt;

    auto* item = static_cast<SecretItem*>(items->data);
    if (secret_item_get_locked(item)) return std::nullopt;
    const std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    return to_valid_utf8(std::string_view(data, length));
}

Result<void> SecretServiceStore::write(std::string_view account, std::string_view value) const {
    const auto service = connect();
    if (!service) return std::unexpected(AppError::internal("Could not access Apple Keychain: " + service.error()));

    const std::unique_ptr<SecretValue, ValueUnref> secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    const std::string label = std::string(config::kProductName) + " " + std::string(account);
    GError* raw_error = nullptr;
    // Storing replaces an item with the same attributes instead of adding a
    // second, and asks to unlock a locked collection first; a declined unlock
    // is the failure.
    const gboolean stored = secret_service_store_sync(service->get(), schema(), attributes_for(account).get(),
                                                      SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(), nullptr,
                                                      &raw_error);
    const ErrorPtr error(raw_error);
    if (!stored) return std::unexpected(AppError::internal("Apple Keychain save failed: " + text_of(error)));
    return {};
}

bool SecretServiceStore::remove(std::string_view account) const {
    const auto service = connect();
    if (!service) return false;
    // A locked keyring keeps its items from deletion: ask to unlock it first,
    // as a save or a look-up does. A declined unlock leaves them locked.
    GError* raw_error = nullptr;
    const std::unique_ptr<GList, ItemListFree> items(
        secret_service_search_sync(service->get(), schema(), attributes_for(account).get(),
                                   static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
                                   &raw_error));
    const ErrorPtr error(raw_error);
    if (error) return false;
    bool all_gone = true;
    for (const GList* node = items.get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        GError* raw_delete_error = nullptr;
        const bool deleted = !secret_item_get_locked(item) && secret_item_delete_sync(item, nullptr, &raw_delete_error);
        const ErrorPtr delete_error(raw_delete_error);
        all_gone = all_gone && deleted;
    }
    return all_gone;
}

}  // namespace corvane
