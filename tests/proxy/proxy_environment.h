#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// The variables through which the desktop tells libproxy and curl about a
// proxy, all cleared while this lives and set to `wanted`; the test's own
// values come back afterwards.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::map<std::string, std::string>& wanted);
    ~ProxyEnvironment();
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

// GNOME's proxy settings through `gsettings`, in the D-Bus session the test
// runs in, put back to their defaults when this goes. Each entry is
// {schema, key, value as gsettings reads it}.
class GnomeProxySettings {
public:
    struct Entry {
        std::string schema;
        std::string key;
        std::string value;
    };

    // Why the settings cannot be made here (no session bus, no gsettings);
    // nothing when they can.
    static std::optional<std::string> unavailable();

    explicit GnomeProxySettings(const std::vector<Entry>& entries);
    ~GnomeProxySettings();
    GnomeProxySettings(const GnomeProxySettings&) = delete;
    GnomeProxySettings& operator=(const GnomeProxySettings&) = delete;

    // Whether every entry was stored.
    bool applied() const { return applied_; }

private:
    bool applied_ = true;
};

}  // namespace corvane::testing
