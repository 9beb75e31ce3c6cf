#include "json/strict_json.h"

#include <set>
#include <string>
#include <vector>

namespace corvane {

std::optional<Json> parse_strict_json(std::string_view text) {
    // One set of keys per object being read, innermost last.
    std::vector<std::set<std::string>> open_objects;
    bool duplicate_key = false;
    const auto watch_keys = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
        case Json::parse_event_t::object_end: open_objects.pop_back(); break;
        case Json::parse_event_t::key:
            if (!open_objects.back().insert(parsed.get<std::string>()).second) duplicate_key = true;
            break;
        default: break;
        }
        return true;
    };
    Json value = Json::parse(text, watch_keys, /*allow_exceptions=*/false);
    if (value.is_discarded() || duplicate_key) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> as_unsigned_integer(const Json& value) {
    // The reader keeps every number written with a minus sign, "-0" included,
    // as signed, so only unsigned ones qualify.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    return std::nullopt;
}

}  // namespace corvane
