#include "services/http/proxy_choice.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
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

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_digits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Letters, digits and the `inner` characters, beginning and ending with a
// letter or digit.
bool is_word(std::string_view text, std::string_view inner) {
    if (text.empty() || !is_ascii_alnum(text.front()) || !is_ascii_alnum(text.back())) return false;
    return std::ranges::all_of(text, [inner](char c) { return is_ascii_alnum(c) || inner.find(c) != std::string_view::npos; });
}

// "[…]" around the characters of an IPv6 (or mapped IPv4) address.
bool is_bracketed_address(std::string_view text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
    return std::ranges::all_of(text.substr(1, text.size() - 2), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    });
}

// Labels of letters, digits and inner hyphens, one dot between each.
bool is_host_name(std::string_view host) {
    for (;;) {
        const std::size_t dot = host.find('.');
        if (!is_word(host.substr(0, dot), "-")) return false;
        if (dot == std::string_view::npos) return true;
        host.remove_prefix(dot + 1);
    }
}

bool is_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5 || !is_ascii_digits(digits)) return false;
    unsigned port = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return port >= 1 && port <= 65535;
}

// Only what curl takes as a proxy and the user is offered; the address comes
// from outside and ends up in curl's options, so it is held to a host and a
// port: no credentials, path, query or anything curl would read more into.
bool is_proxy_url(std::string_view url) {
    constexpr std::array<std::string_view, 3> kSchemes{"http://", "https://", "socks5://"};
    if (url.size() > 300) return false;
    const auto scheme = std::ranges::find_if(kSchemes, [url](std::string_view known) { return url.starts_with(known); });
    if (scheme == kSchemes.end()) return false;
    url.remove_prefix(scheme->size());
    if (url.ends_with('/')) url.remove_suffix(1);
    const std::size_t colon = url.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = url.substr(0, colon);
    return (is_bracketed_address(host) || is_host_name(host)) && is_port(url.substr(colon + 1));
}

// One host of a list to reach directly, as curl's NO_PROXY takes it: "*", a
// name or address with an optional leading dot (a whole domain) or CIDR
// length, or a bracketed IPv6 address; spaces around it are allowed.
bool is_no_proxy_entry(std::string_view entry) {
    const std::size_t first = entry.find_first_not_of(' ');
    entry = entry.substr(first, entry.find_last_not_of(' ') - first + 1);
    if (entry == "*" || is_bracketed_address(entry)) return true;
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (const std::size_t slash = entry.find('/'); slash != std::string_view::npos) {
        const std::string_view length = entry.substr(slash + 1);
        if (length.empty() || length.size() > 3 || !is_ascii_digits(length)) return false;
        entry = entry.substr(0, slash);
    }
    return is_word(entry, ".:-");
}

bool is_no_proxy_list(std::string_view list) {
    if (list.size() > 4096) return false;
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        if (entry.find_first_not_of(' ') != std::string_view::npos && !is_no_proxy_entry(entry)) return false;
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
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
