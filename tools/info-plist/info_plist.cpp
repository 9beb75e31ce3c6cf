/*
 * Builds a property list as text by appending XML fragments in document order. Variable keys and
 * values pass through escaped on their way in, while fixed fragments are written as finished XML.
 * info_plist opens the root dictionary, adds the string entries, then fills an array with one
 * dictionary per document type. Nothing checks the nesting, so a tag opened by hand needs its
 * closing tag in a later fragment.
 */
#include "tools/info-plist/info_plist.h"

#include <cctype>
#include <string_view>

#include "config/build_config.h"
#include "services/file_validation.h"

namespace corvane {
namespace {

// Every value written here is ours and plain ASCII, but a product name or a
// content type with '&' or '<' must still not break the document.
std::string escaped(std::string_view text) {
    // A single pass over the input keeps the ampersand of an inserted entity from being escaped
    // again: "R&D" becomes "R&amp;D". Quotes stay as they are, which is enough for element text
    // but not for attribute values.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string entry(std::string_view key, std::string_view value) {
    return "  <key>" + escaped(key) + "</key>\n  <string>" + escaped(value) + "</string>\n";
}

std::string upper_case(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The app takes files in to send them, so it opens them as a viewer and only
// as an alternative to the application that owns the type.
std::string document_type(std::string_view extension, std::string_view content_type,
                          std::string_view uniform_type = {}) {
    std::string type = "    <dict>\n";
    // The extension is upper-cased only for the display name: "zip" gives "ZIP file" here and
    // stays "zip" in the extensions array.
    type += "      <key>CFBundleTypeName</key>\n      <string>" + escaped(upper_case(extension)) + " file</string>\n";
    type += "      <key>CFBundleTypeRole</key>\n      <string>Viewer</string>\n";
    type += "      <key>LSHandlerRank</key>\n      <string>Alternate</string>\n";
    type += "      <key>CFBundleTypeExtensions</key>\n      <array><string>" + escaped(extension) +
            "</string></array>\n";
    type += "      <key>CFBundleTypeMIMETypes</key>\n      <array><string>" + escaped(content_type) +
            "</string></array>\n";
    // Without a uniform type the whole key is left out instead of holding an empty string.
    if (!uniform_type.empty()) {
        type += "      <key>LSItemContentTypes</key>\n      <array><string>" + escaped(uniform_type) +
                "</string></array>\n";
    }
    return type + "    </dict>\n";
}

}  // namespace

std::string info_plist() {
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    plist += entry("CFBundleIdentifier", config::kAppIdentifier);
    plist += entry("CFBundleName", config::kProductName);
    plist += entry("CFBundleDisplayName", config::kProductName);
    // Must match the name of the executable file inside the bundle, or macOS cannot launch the
    // app.
    plist += entry("CFBundleExecutable", "corvane");
    plist += entry("CFBundlePackageType", "APPL");
    plist += entry("CFBundleInfoDictionaryVersion", "6.0");
    plist += entry("CFBundleShortVersionString", config::kVersion);
    plist += entry("CFBundleVersion", config::kVersion);
    plist += entry("CFBundleIconFile", "corvane.icns");
    // Appended directly because entry() can only write string values, and this one is a boolean.
    plist += "  <key>NSHighResolutionCapable</key>\n  <true/>\n";
    plist += "  <key>CFBundleDocumentTypes</key>\n  <array>\n";
    for (const auto& [extension, content_type] : upload_service::accepted_file_types()) {
        plist += document_type(extension, content_type);
    }
    // ZIP is added apart from the loop and is the one entry that passes a uniform type.
    plist += document_type("zip", "application/zip", "public.zip-archive");
    plist += "  </array>\n</dict>\n</plist>\n";
    return plist;
}

}  // namespace corvane
