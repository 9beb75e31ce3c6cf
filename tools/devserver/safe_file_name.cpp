#include "safe_file_name.h"

#include <cstddef>

namespace corvane::devserver {
namespace {

// Room is left under the usual 255-byte limit for a " (N)" suffix.
constexpr std::size_t kMaxNameBytes = 200;

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string safe_file_name(std::string_view received_name) {
    // Either separator: the name may come from a client on another system.
    if (const auto last_separator = received_name.find_last_of("/\\"); last_separator != std::string_view::npos) {
        received_name.remove_prefix(last_separator + 1);
    }
    std::string name;
    for (const char byte : received_name) {
        const auto code = static_cast<unsigned char>(byte);
        name += (code < 0x20 || code == 0x7F) ? '_' : byte;
    }
    if (name.size() > kMaxNameBytes) {
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && is_utf8_continuation(name[cut])) --cut;
        name.resize(cut);
    }
    if (name.empty() || name == "." || name == "..") return "unnamed";
    return name;
}

}  // namespace corvane::devserver
