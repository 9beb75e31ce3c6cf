#pragma once

#include <asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "commands/reply.h"
#include "state/call_order.h"

namespace corvane::binding {

// How one argument type is read from its JSON value.
template <typename T>
struct ArgumentDecoder;

template <>
struct ArgumentDecoder<std::string> {
    static constexpr std::string_view kTypeName = "a string";
    static std::optional<std::string> decode(const Json& value) {
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    }
};

template <>
struct ArgumentDecoder<bool> {
    static constexpr std::string_view kTypeName = "a boolean";
    static std::optional<bool> decode(const Json& value) {
        if (!value.is_boolean()) return std::nullopt;
        return value.get<bool>();
    }
};

template <>
struct ArgumentDecoder<std::uint64_t> {
    static constexpr std::string_view kTypeName = "a whole number of at least 0";
    static std::optional<std::uint64_t> decode(const Json& value) {
        if (!value.is_number_unsigned()) return std::nullopt;
        return value.get<std::uint64_t>();
    }
};

template <>
struct ArgumentDecoder<std::vector<std::string>> {
    static constexpr std::string_view kTypeName = "an array of strings";
    static std::optional<std::vector<std::string>> decode(const Json& value) {
        if (!value.is_array()) return std::nullopt;
        std::vector<std::string> items;
        items.reserve(value.size());
        for (const Json& item : value) {
            if (!item.is_string()) return std::nullopt;
            items.push_back(item.get<std::string>());
        }
        return items;
    }
};

// An object whose keys are data rather than a fixed set of arguments (the
// settings to change): the command reads them itself.
struct JsonObject {
    Json value;
};

template <>
struct ArgumentDecoder<JsonObject> {
    static constexpr std::string_view kTypeName = "an object";
    static std::optional<JsonObject> decode(const Json& value) {
        if (!value.is_object()) return std::nullopt;
        return JsonObject{value};
    }
};

// Names to texts, such as each kept path's graph.
template <>
struct ArgumentDecoder<std::map<std::string, std::string>> {
    static constexpr std::string_view kTypeName = "an object of strings";
    static std::optional<std::map<std::string, std::string>> decode(const Json& value) {
        if (!value.is_object()) return std::nullopt;
        std::map<std::string, std::string> items;
        for (const auto& [key, item] : value.items()) {
            if (!item.is_string()) return std::nullopt;
            items.emplace(key, item.get<std::string>());
        }
        return items;
    }
};

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

template <typename T>
std::expected<T, Rejection> decode_argument(const Json& args, std::string_view key, std::string_view command) {
    const auto found = args.find(key);
    // An optional argument added beside a command's own: a caller that does
    // not know it leaves it out, and null says the same.
    if constexpr (is_optional<T>::value) {
        if (found == args.end() || found->is_null()) return T{};
        auto value = decode_argument<typename T::value_type>(args, key, command);
        if (!value) return std::unexpected(std::move(value).error());
        return T{*std::move(value)};
    } else {
        if (found == args.end()) {
            return std::unexpected(Rejection{"Command " + std::string(command) + " is missing the argument " +
                                             std::string(key) + "."});
        }
        std::optional<T> value = ArgumentDecoder<T>::decode(*found);
        if (!value) {
            return std::unexpected(Rejection{"Command " + std::string(command) + " needs the argument " +
                                             std::string(key) + " to be " +
                                             std::string(ArgumentDecoder<T>::kTypeName) + "."});
        }
        return *std::move(value);
    }
}

// A command's result as the page receives it: nothing and an absent
// optional become null, everything else its JSON form.
template <typename T>
Json result_to_json(T&& value) {
    using Value = std::remove_cvref_t<T>;
    if constexpr (requires { value.has_value(); *value; } && !std::is_same_v<Value, Json>) {
        return value.has_value() ? Json(*std::forward<T>(value)) : Json(nullptr);
    } else {
        return Json(std::forward<T>(value));
    }
}

template <typename T>
Reply to_reply(Result<T> result) {
    if (!result) return std::move(result).error();
    if constexpr (std::is_void_v<T>) {
        return Json(nullptr);
    } else {
        return result_to_json(*std::move(result));
    }
}

template <typename R>
struct is_awaitable : std::false_type {};
template <typename T>
struct is_awaitable<asio::awaitable<T>> : std::true_type {};

// A call's place among the calls comes from the dispatcher, not from the page.
using Command = std::function<asio::awaitable<Reply>(AppContext&, CallOrder, const Json& args)>;

template <typename... Params>
inline constexpr bool kTakesCallOrder = false;
template <typename... Params>
inline constexpr bool kTakesCallOrder<CallOrder, Params...> = true;

// The arguments are read in the parameter order of `run`'s Params before it
// runs; the first one missing or of the wrong JSON type rejects the call and
// `run` never starts.
template <typename R, typename... Params, typename Run>
Command bind_arguments(std::string_view name, std::array<std::string_view, sizeof...(Params)> keys, Run run) {
    return [name, keys, run](AppContext& context, CallOrder order, const Json& args) -> asio::awaitable<Reply> {
        std::optional<Rejection> rejection;
        auto decoded = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple<std::optional<std::remove_cvref_t<Params>>...>{[&]() {
                using Param = std::remove_cvref_t<Params>;
                if (rejection) return std::optional<Param>{};
                auto value = decode_argument<Param>(args, keys[I], name);
                if (!value) {
                    rejection = std::move(value).error();
                    return std::optional<Param>{};
                }
                return std::optional<Param>{*std::move(value)};
            }()...};
        }(std::index_sequence_for<Params...>{});
        if (rejection) co_return *std::move(rejection);

        auto call = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return run(context, order, *std::move(std::get<I>(decoded))...);
        };
        if constexpr (is_awaitable<R>::value) {
            co_return to_reply(co_await call(std::index_sequence_for<Params...>{}));
        } else {
            co_return to_reply(call(std::index_sequence_for<Params...>{}));
        }
    };
}

// Binds a command body to its name and argument keys, one key for each
// parameter after the context.
template <typename R, typename... Params>
    requires(!kTakesCallOrder<Params...>)
Command bind(std::string_view name, std::array<std::string_view, sizeof...(Params)> keys,
             R (*body)(AppContext&, Params...)) {
    return bind_arguments<R, Params...>(name, keys, [body](AppContext& context, CallOrder, Params... args) {
        return body(context, std::forward<Params>(args)...);
    });
}

// The same for a body that needs its call's place among the calls (see
// CallOrder): that parameter comes first and has no key.
template <typename R, typename... Params>
Command bind(std::string_view name, std::array<std::string_view, sizeof...(Params)> keys,
             R (*body)(AppContext&, CallOrder, Params...)) {
    return bind_arguments<R, Params...>(name, keys, body);
}

}  // namespace corvane::binding
