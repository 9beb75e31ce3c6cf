#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace corvane {

enum class ProxyMode { system, manual, none };

// How requests find their way out: as the desktop says, through the one
// proxy the user typed in, or straight to the server.
struct ProxyChoice {
    ProxyMode mode = ProxyMode::system;
    // "http://host:port", "https://host:port" or "socks5://host:port"; kept
    // in the other modes too, so that going back to "manual" finds it again.
    std::string url;
    // Hosts reached directly in the manual mode, as curl's NO_PROXY takes
    // them: comma-separated names, domains (".example.com") or addresses.
    std::string no_proxy;

    bool operator==(const ProxyChoice&) const = default;
};

inline constexpr std::string_view kProxyKey = "proxy";

// {"mode": "system" | "manual" | "none", "url", "noProxy"}
void to_json(Json& json, const ProxyChoice& choice);

// A proxy value, from the file or from a front end: an object with "mode",
// and optionally "url" and "noProxy" as text, nothing else. The url is a
// scheme curl is given on purpose, a host and a port, and nothing more (no
// user name or password, no path); "manual" needs one. Nothing for anything
// else.
std::optional<ProxyChoice> proxy_choice_from(const Json& value);

}  // namespace corvane
