#include "services/http/proxy_choice.h"

#include <array>
#include <charconv>
#include <regex>
#include <utility>

namespace corvane {
namespace {

constexpr std::array<std::pair<ProxyMode, std::string_view>, 3> kProxyModeNames{{
    {ProxyMode::system, "system"},
    {ProxyMode::manual, "manual"},
    {ProxyMode::none, "none"},
}};

std::optional<ProxyMode> proxy_mode_named(std::string_view name) {
    for (const auto& [mode, mode_name] : kProxyModeNames) {
        if (mode_name == name) return mode;
    }
    return std::nullopt;
}

std::string_view proxy_mode_name(ProxyMode mode) {
    for (const auto& [known, name] : kProxyModeNames) {
        if (known == mode) return name;
    }
    return kProxyModeNames.front().second;
}

// Only what curl takes as a proxy and the user is offered; the address comes
// from outside and ends up in curl's options, so it is held to a host and a
// port: no credentials, path, query or anything curl would read more into.
bool is_proxy_url(const std::string& url) {
    static const std::regex form(
        R"(^(http|https|socks5)://)"
        R"(([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*|\[[0-9A-Fa-f:.]+\]))"
        R"(:([0-9]{1,5})/?$)");
    std::smatch parts;
    if (url.size() > 300 || !std::regex_match(url, parts, form)) return false;
    const std::string port_text = parts[6].str();
    unsigned port = 0;
    std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    return port >= 1 && port <= 65535;
}

bool is_no_proxy_list(const std::string& list) {
    static const std::regex form(
        R"(^ *(\*|\.?[A-Za-z0-9]([A-Za-z0-9.:-]*[A-Za-z0-9])?(/[0-9]{1,3})?|\[[0-9A-Fa-f:.]+\]) *$)");
    if (list.size() > 4096) return false;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string entry = list.substr(start, comma - start);
        if (entry.find_first_not_of(' ') != std::string::npos && !std::regex_match(entry, form)) return false;
        start = comma + 1;
    }
    return true;
}

std::optional<std::string> proxy_text_field(const Json& value, std::string_view key) {
    const auto found = value.find(key);
    if (found == value.end()) return std::string();
    if (!found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

void to_json(Json& json, const ProxyChoice& choice) {
    json = Json{{"mode", proxy_mode_name(choice.mode)}, {"url", choice.url}, {"noProxy", choice.no_proxy}};
}

std::optional<ProxyChoice> proxy_choice_from(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    for (const auto& item : value.items()) {
        if (item.key() != "mode" && item.key() != "url" && item.key() != "noProxy") return std::nullopt;
    }
    const auto mode_value = value.find("mode");
    if (mode_value == value.end() || !mode_value->is_string()) return std::nullopt;
    const std::optional<ProxyMode> mode = proxy_mode_named(mode_value->get<std::string>());
    std::optional<std::string> url = proxy_text_field(value, "url");
    std::optional<std::string> no_proxy = proxy_text_field(value, "noProxy");
    if (!mode || !url || !no_proxy) return std::nullopt;
    if (!url->empty() && !is_proxy_url(*url)) return std::nullopt;
    if (*mode == ProxyMode::manual && url->empty()) return std::nullopt;
    if (!is_no_proxy_list(*no_proxy)) return std::nullopt;
    return ProxyChoice{*mode, *std::move(url), *std::move(no_proxy)};
}

}  // namespace corvane
