/*
 * Turns the body of a token response into an AuthResponse, or into nothing when a needed part does
 * not fit. One parse does two jobs: it builds the JSON tree, and its callback shows
 * RepeatedFieldWatch every key as it is read, since repeats are gone from the finished tree. The
 * fields are then taken from that tree.
 */
#include "services/auth_response.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "json/json.h"

namespace corvane {
namespace {

constexpr std::array<std::string_view, 4> kResponseKeys{"access_token", "refresh_token", "expires_in", "user"};
constexpr std::array<std::string_view, 2> kUserKeys{"id", "email"};

// The parser keeps the last of two equal keys without a word. A token response
// that names a field twice is ambiguous, so this watch notices repeats of the
// fields we read, in the top object and in its "user" object.
class RepeatedFieldWatch {
public:
    bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: frames_.push_back({true, known_keys_for_new_object(), {}, {}}); break;
        case Json::parse_event_t::array_start: frames_.push_back({false, {}, {}, {}}); break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!frames_.empty()) frames_.pop_back();
            break;
        case Json::parse_event_t::key: note_key(parsed.get<std::string>()); break;
        case Json::parse_event_t::value: break;
        }
        // False would make the parser drop the value from the tree; the watch only looks on.
        return true;
    }

    bool found_repeat() const { return found_repeat_; }

private:
    // One open object or array. Arrays get a frame too, so that an object inside an array is not
    // mistaken for one directly under the top object.
    struct Frame {
        bool is_object;
        std::span<const std::string_view> known_keys;
        std::vector<std::string> seen;
        std::string last_key;
    };

    // Runs before the new frame is pushed: an empty stack means the top object is opening, and a
    // single frame whose last key is "user" means that its value is. Other objects get an empty
    // list, so {"data":{"id":1,"id":2}} is no repeat.
    std::span<const std::string_view> known_keys_for_new_object() const {
        if (frames_.empty()) return kResponseKeys;
        if (frames_.size() == 1 && frames_[0].is_object && frames_[0].last_key == "user") return kUserKeys;
        return {};
    }

    void note_key(std::string key) {
        if (frames_.empty()) return;
        Frame& frame = frames_.back();
        if (std::ranges::find(frame.known_keys, key) != frame.known_keys.end()) {
            if (std::ranges::find(frame.seen, key) != frame.seen.end()) found_repeat_ = true;
            frame.seen.push_back(key);
        }
        // Kept for unknown keys as well: in {"user":1,"x":{}} the object belongs to "x" and must
        // not be checked as the user.
        frame.last_key = std::move(key);
    }

    std::vector<Frame> frames_;
    bool found_repeat_ = false;
};

// An empty string counts as present; null or a number does not.
std::optional<std::string> string_field(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Whole numbers are kept apart from fractions by the parser itself: "3600.0"
// and "36e2" arrive as floating point, and non-negative integers as unsigned.
std::optional<std::int64_t> int64_field(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        // 9223372036854775807 still passes; one more would not fit the signed result.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    // Only negative numbers get here, and they are passed on as they are.
    if (found->is_number_integer()) return found->get<std::int64_t>();
    return std::nullopt;
}

}  // namespace

std::optional<AuthResponse> decode_auth_response(std::string_view body) {
    RepeatedFieldWatch watch;
    // std::ref is needed because the parser would otherwise call a copy of the watch, and
    // found_repeat() would stay false here. With exceptions off, malformed text comes back as a
    // discarded value.
    const Json json = Json::parse(body, std::ref(watch), /*allow_exceptions=*/false);
    if (json.is_discarded() || watch.found_repeat() || !json.is_object()) return std::nullopt;

    const auto user = json.find("user");
    if (user == json.end() || !user->is_object()) return std::nullopt;

    auto access_token = string_field(json, "access_token");
    auto refresh_token = string_field(json, "refresh_token");
    const auto expires_in = int64_field(json, "expires_in");
    auto id = string_field(*user, "id");
    auto email = string_field(*user, "email");
    if (!access_token || !refresh_token || !expires_in || !id || !email) return std::nullopt;

    return AuthResponse{*std::move(access_token), *std::move(refresh_token), *expires_in,
                        AuthUser{*std::move(id), *std::move(email)}};
}

}  // namespace corvane
