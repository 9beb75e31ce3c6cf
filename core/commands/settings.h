#pragma once

#include "app/app_context.h"
#include "commands/command_binding.h"
#include "state/settings_store.h"

namespace corvane::commands {

// An account's settings as a front end is given them: the settings' own keys,
// then "setAside": true when this run found the settings file unreadable and
// set it aside, so that a view can say why the choices are gone. Signed out,
// only "proxy": the way out is the machine's, and a proxy that cannot be
// reached must be changeable before the sign-in it blocks.
struct SettingsAnswer {
    AccountSettings settings;
    bool set_aside = false;
    bool proxy_only = false;

    bool operator==(const SettingsAnswer&) const = default;
};

void to_json(Json& json, const SettingsAnswer& answer);

// The signed-in account's settings; signed out, the proxy choice alone.
Result<SettingsAnswer> get_settings(AppContext& context);

// Changes the keys `changes` names and answers the settings after it. Every
// key is checked before anything changes: one that is not a setting, or a
// value of the wrong kind, is a Validation error naming the key. Signed out,
// a change of "proxy" alone is made; any other is Auth "Please sign in again.".
Result<SettingsAnswer> update_settings(AppContext& context, binding::JsonObject changes);

}  // namespace corvane::commands
