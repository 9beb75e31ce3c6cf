#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// One named value of a log event: text is written quoted and escaped, numbers bare.
class Field {
public:
    Field(std::string_view name, std::string_view text) : name_(name), value_(text) {}
    Field(std::string_view name, const std::string& text) : name_(name), value_(std::string_view(text)) {}
    Field(std::string_view name, const char* text) : name_(name), value_(std::string_view(text)) {}
    template <std::integral Number>
        requires(!std::same_as<Number, bool>)
    Field(std::string_view name, Number number) : name_(name) {
        if constexpr (std::is_signed_v<Number>) {
            value_ = static_cast<std::int64_t>(number);
        } else {
            value_ = static_cast<std::uint64_t>(number);
        }
    }

    std::string_view name() const { return name_; }
    const std::variant<std::string_view, std::int64_t, std::uint64_t>& value() const { return value_; }

private:
    std::string_view name_;
    std::variant<std::string_view, std::int64_t, std::uint64_t> value_;
};

using Fields = std::initializer_list<Field>;

// Where formatted lines go. Implementations must return at once: emitting
// happens on command workers and on the UI thread.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void submit(std::string line) = 0;
};

// Makes `sink` the process-wide destination and returns the one it replaces.
// The application installs its file sink once, first thing at start-up.
LineSink* install(LineSink* sink);

bool enabled(Level level);
void emit(Level level, std::string_view message, Fields fields = {});

inline void info(std::string_view message, Fields fields = {}) { emit(Level::Info, message, fields); }
inline void warn(std::string_view message, Fields fields = {}) { emit(Level::Warn, message, fields); }
inline void debug(std::string_view message, Fields fields = {}) { emit(Level::Debug, message, fields); }

}  // namespace corvane::log
