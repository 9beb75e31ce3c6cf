#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace corvane {

// Every JSON value the core produces keeps its keys in insertion order: the
// page and the backend both see objects whose key order is part of the contract.
using Json = nlohmann::ordered_json;

// Serialises without ever throwing: text that is not valid UTF-8 (a stray
// byte in a path, say) is written with replacement characters.
inline std::string dump_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace corvane
