// The reports for people: a terminal's, which redraws one progress line in
// place, and a log's, which has only the lines of finished files.
#include <fmt/core.h>

#include "batch_report.h"

namespace corvane::cli {
namespace {

// "\r" back to the line's start, then erase to its end.
constexpr const char* kClearLine = "\r\x1b[K";

// Serves both text reports: with a columns_ function it redraws, without one it prints finished
// lines only. Both kinds of output go through draw() and line(), which share drawn_ to know
// whether an unfinished progress line is on screen.
class TextReport final : public BatchReport {
public:
    TextReport(std::FILE* out, std::size_t (*columns)()) : out_(out), columns_(columns) {}

    void left_out(const Json& counts) override {
        if (const std::string text = left_out_text(counts); !text.empty()) line(text);
    }
    // Prints nothing: the batch calls redraw() right after it, which already shows the file's
    // name.
    void sending(const BatchFile&, std::size_t, std::size_t) override {}
    void progress(const BatchFile&, const ProgressView& view) override { redraw(view); }
    void redraw(const ProgressView& view) override {
        // The width is asked for at each redraw, so a resized terminal gets a fitting line the
        // next time.
        if (columns_) draw(progress_line(view, columns_()));
    }
    void uploaded(const BatchFile& file, const Json&) override { line("\u2713 " + file.name); }
    void already_sent(const BatchFile& file, const Json& already_in) override {
        line("= " + file.name + " " + already_in_phrase(already_in.value("graphName", std::string())));
    }
    void failed(const BatchFile& file, const AppError& error) override {
        line("\u2717 " + file.name + ": " + error.user_message());
    }
    void retrying(const BatchFile& file, const AppError& error, std::chrono::seconds wait) override {
        line(fmt::format("\u21bb {}: {} Retrying in {}s.", file.name, error.user_message(), wait.count()));
    }
    void waiting(std::chrono::seconds left) override {
        if (!columns_) return;
        draw(fmt::format("Waiting {}s before retrying delayed uploads", left.count()));
    }
    void cancelled(const BatchFile& file) override { line("\u2717 " + file.name + ": cancelled"); }
    void stopping() override { line("Stopping\u2026 (Ctrl-C again ends at once)"); }
    void ended(const BatchEnd& end) override { line(end.text); }

private:
    // The one line a terminal redraws in place.
    void draw(const std::string& text) {
        // No newline follows the text, so the cursor stays on this row and the next call can clear
        // it; the flush is needed because stdio may hold back an unfinished line.
        std::fputs(kClearLine, out_);
        std::fputs(text.c_str(), out_);
        std::fflush(out_);
        drawn_ = true;
    }
    void line(const std::string& text) {
        // Clears only a row that draw() left behind, so a log never receives the escape sequence.
        // The newline then makes this text permanent, and the next draw() starts on a fresh row.
        if (drawn_) std::fputs(kClearLine, out_);
        drawn_ = false;
        std::fputs(text.c_str(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }

    std::FILE* out_;
    std::size_t (*columns_)();  // none: nothing is redrawn
    bool drawn_ = false;
};

}  // namespace

std::unique_ptr<BatchReport> terminal_report(std::FILE* out, std::size_t (*columns)()) {
    return std::make_unique<TextReport>(out, columns);
}

// The null function is what turns redrawing off.
std::unique_ptr<BatchReport> line_report(std::FILE* out) { return std::make_unique<TextReport>(out, nullptr); }

}  // namespace corvane::cli
