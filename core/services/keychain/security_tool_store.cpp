#include "services/keychain/security_tool_store.h"

#include "config/build_config.h"
#include "process/child_process.h"
#include "text/utf8.h"

namespace corvane {
namespace {

std::string hex_of(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        hex.push_back(kDigits[value >> 4]);
        hex.push_back(kDigits[value & 0x0F]);
    }
    return hex;
}

// The tool ends what it prints with a line break that is not part of the value.
std::string without_trailing_line_breaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kWhitespace) - first + 1));
}

}  // namespace

Result<std::optional<std::string>> SecurityToolStore::lookup(std::string_view account) const {
    const auto outcome = run_process(
        program_, {"find-generic-password", "-s", config::kAppIdentifier, "-a", std::string(account), "-w"}, "");
    if (!outcome) return std::unexpected(AppError::internal("Could not read Apple Keychain: " + outcome.error().message()));
    // A missing entry and every other refusal of the tool look the same.
    if (!outcome->succeeded()) return std::nullopt;
    return without_trailing_line_breaks(to_valid_utf8(outcome->out));
}

// The value goes in hex on the interactive tool's standard input: never in an
// argument list, which every local user can read, and with nothing to quote.
// Account names are the program's own constants, free of blanks.
Result<void> SecurityToolStore::write(std::string_view account, std::string_view value) const {
    const std::string command = "add-generic-password -U -s " + std::string(config::kAppIdentifier) + " -a " +
                                std::string(account) + " -X " + hex_of(value) + "\n";
    const auto outcome = run_process(program_, {"-i"}, command);
    if (!outcome) return std::unexpected(AppError::internal("Could not access Apple Keychain: " + outcome.error().message()));
    if (!outcome->succeeded()) {
        return std::unexpected(AppError::internal("Apple Keychain save failed: " + trimmed(to_valid_utf8(outcome->err))));
    }
    return {};
}

bool SecurityToolStore::remove(std::string_view account) const {
    // The tool's status for an entry it could not find.
    constexpr int kNotFound = 44;
    const auto outcome =
        run_process(program_, {"delete-generic-password", "-s", config::kAppIdentifier, "-a", std::string(account)}, "");
    return outcome && (outcome->succeeded() || outcome->exit_status == kNotFound);
}

}  // namespace corvane
