/*
 * Turns file URLs handed over from outside into local paths, queues the paths for the page and
 * tells it that some are waiting. A URL goes through local_path_from_url first and is dropped
 * silently if it names no local file. Each path left is queued in the shared state before the
 * event goes out, so that the page finds it there.
 */
#include "app/opened_files.h"

#include <algorithm>

#include "log/log.h"
#include "text/utf8.h"

namespace corvane {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%41" becomes "A"; a cut-off "%4" or a bad "%zz" is kept as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::optional<LocalPath> local_path_from_url(std::string_view url) {
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size() || !equals_ignoring_ascii_case(url.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(kScheme.size());
    // Query and fragment are cut before decoding, so that an encoded %23 stays in the name:
    // /a%23b#c gives /a#b.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t path_start = rest.find('/');
        const std::string_view host = rest.substr(0, path_start);
        if (!host.empty() && !equals_ignoring_ascii_case(host, "localhost")) return std::nullopt;
        if (path_start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(path_start);
    }
    if (!rest.starts_with('/')) return std::nullopt;

    auto path = LocalPath::from_outside(percent_decode(rest));
    if (!path) return std::nullopt;
    return *std::move(path);
}

void handle_opened_file(AppContext& context, const LocalPath& path) {
    const std::string text = to_valid_utf8(path.text());
    log::info("opened_file_received", {{"path", text}});

    // A poisoned lock only costs this path its place in the queue; the window
    // and the page are still told.
    (void)context.state.with([&text](AppState& state) {
        auto& queue = state.pending_opened_files;
        // A file opened twice while it is still queued is listed once.
        if (std::ranges::find(queue, text) == queue.end()) queue.push_back(text);
    });

    bring_main_window_forward(context.app);
    (void)context.app.emit("opened-files-ready", nullptr);
}

void handle_opened_urls(AppContext& context, const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        if (std::optional<LocalPath> path = local_path_from_url(url)) handle_opened_file(context, *path);
    }
}

}  // namespace corvane
