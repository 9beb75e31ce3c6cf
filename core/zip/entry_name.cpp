/*
 * Decodes the names stored in an archive and decides what to do with each entry. A name is first
 * turned into UTF-8 according to the record's flag; the checks then work on the text they are
 * given and keep no state. Paths are split at "/" by one helper, which both the check for climbing
 * out of the target folder and the search for system clutter use. The final classification runs
 * the checks in a fixed order, and the first match wins.
 */
#include "zip/entry_name.h"

#include <array>
#include <cstdint>

#include "text/utf8.h"

namespace corvane::zip {
namespace {

// Code points of bytes 0x80-0xFF in code page 437; the lower half is ASCII.
constexpr std::array<char16_t, 128> kCodePage437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Expects a code point of 0x80 or more, which holds for the whole table above; ASCII must not come
// here. 0x00E9 becomes C3 A9, and values from 0x800 take three bytes.
void append_utf8(std::string& out, char16_t code_point) {
    if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (code_point & 0x3F));
}

std::string from_code_page_437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        if (value < 0x80) {
            out += byte;
        } else {
            append_utf8(out, kCodePage437High[value - 0x80]);
        }
    }
    return out;
}

template <typename Visit>
void for_each_component(std::string_view path, Visit visit) {
    std::size_t start = 0;
    // The "<=" gives a trailing slash its empty last component: "a/b/" visits "a", "b" and "".
    // Visitors must therefore cope with empty text.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        visit(path.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::string decoded_name(const EntryRecord& record) {
    if (record.utf8_name()) return to_valid_utf8(record.stored_name);
    // Each byte value has a mapping, so this path needs no repair step.
    return from_code_page_437(record.stored_name);
}

std::optional<std::string_view> enclosed_name(std::string_view name) {
    // A zero byte would end the path early in calls that take C strings, and a leading slash would
    // make it absolute.
    if (name.find('\0') != std::string_view::npos || name.starts_with('/')) return std::nullopt;
    int depth = 0;
    bool climbed_out = false;
    for_each_component(name, [&](std::string_view component) {
        if (component == "..") {
            // The flag stays set even if later components go down again: "a/../../b" runs through
            // depths 1, 0, -1 and 0 and is refused.
            if (--depth < 0) climbed_out = true;
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
    });
    if (climbed_out) return std::nullopt;
    // The name is returned as given, with any inner ".." still in it, and the view is valid only
    // as long as the caller's text.
    return name;
}

bool is_folder_name(std::string_view name) { return name.ends_with('/') || name.ends_with('\\'); }

bool is_support_file(std::string_view enclosed) {
    bool support = false;
    for_each_component(enclosed, [&](std::string_view component) {
        // Compares whole components with exact case, at any depth, so a file inside a "__MACOSX"
        // folder counts too.
        support = support || component == "__MACOSX" || component == ".DS_Store" || component == "Thumbs.db" ||
                  component == "desktop.ini" || component.starts_with("._");
    });
    return support;
}

EntryUse entry_use(std::string_view name) {
    // Must come first, so that a folder or support file with an escaping path is still reported as
    // UnsafePath. A folder such as "__MACOSX/" then counts as Folder, not as SupportFile.
    const auto enclosed = enclosed_name(name);
    if (!enclosed) return EntryUse::UnsafePath;
    if (is_folder_name(name)) return EntryUse::Folder;
    if (is_support_file(*enclosed)) return EntryUse::SupportFile;
    return EntryUse::Written;
}

}  // namespace corvane::zip
