// The report for scripts: one JSON object per line and event, the last one
// the summary.
#include "batch_report.h"

namespace corvane::cli {
namespace {

// Keeps nothing from one call to the next, so each line can be read by itself. Calls about a file
// start from the object that about builds; left_out, stopping and ended build their own.
class JsonReport final : public BatchReport {
public:
    explicit JsonReport(std::FILE* out) : out_(out) {}

    void left_out(const Json& counts) override {
        Json line{{"event", "left-out"}};
        // Merges the counts into the line beside "event" rather than nesting them; a key named
        // "event" in counts would replace the one set above.
        line.update(counts);
        write(line);
    }
    void sending(const BatchFile& file, std::size_t position, std::size_t total) override {
        Json line = about(file, "sending");
        line["position"] = position;
        line["total"] = total;
        write(line);
    }
    void progress(const BatchFile& file, const ProgressView& view) override {
        Json line = about(file, "progress");
        line["sentBytes"] = view.file_sent;
        line["totalBytes"] = view.file_total;
        line["batchSentBytes"] = view.batch_sent;
        // Without a batch total the key stays and holds null, so progress lines have the same keys
        // throughout.
        line["batchTotalBytes"] = view.batch_total ? Json(*view.batch_total) : Json(nullptr);
        write(line);
    }
    // The passing of time writes no line; a script learns of a wait from waitSeconds in
    // "retrying".
    void redraw(const ProgressView&) override {}
    void waiting(std::chrono::seconds) override {}
    void uploaded(const BatchFile& file, const Json& result) override {
        Json line = about(file, "uploaded");
        line["result"] = result;
        write(line);
    }
    void already_sent(const BatchFile& file, const Json& already_in) override {
        Json line = about(file, "already-sent");
        // Merged as in left_out, whereas uploaded nests its result under a key of its own.
        line.update(already_in);
        write(line);
    }
    void failed(const BatchFile& file, const AppError& error) override {
        Json line = about(file, "failed");
        line["error"] = error.to_json();
        write(line);
    }
    void retrying(const BatchFile& file, const AppError& error, std::chrono::seconds wait) override {
        Json line = about(file, "retrying");
        line["error"] = error.to_json();
        line["waitSeconds"] = wait.count();
        write(line);
    }
    void cancelled(const BatchFile& file) override { write(about(file, "cancelled")); }
    void stopping() override { write(Json{{"event", "stopping"}}); }
    void ended(const BatchEnd& end) override {
        // The skipped count goes out as "alreadySent", in keeping with the "already-sent" event.
        write(Json{{"event", "summary"},
                   {"graphId", end.graph_id},
                   {"graphName", end.graph_name},
                   {"uploaded", end.counts.uploaded},
                   {"alreadySent", end.counts.skipped},
                   {"failed", end.counts.failed},
                   {"cancelled", end.counts.cancelled},
                   {"text", end.text},
                   {"exitStatus", end.exit_status}});
    }

private:
    static Json about(const BatchFile& file, const char* event) {
        return Json{{"event", event}, {"path", file.path}, {"name", file.name}};
    }
    void write(const Json& line) {
        std::fputs((dump_json(line) + "\n").c_str(), out_);
        // Output to a pipe or file is usually buffered in blocks, so without the flush a script
        // would get events late and in bunches.
        std::fflush(out_);
    }

    // Borrowed: it has to stay open while events are written, and is not closed here.
    std::FILE* out_;
};

}  // namespace

std::unique_ptr<BatchReport> json_report(std::FILE* out) { return std::make_unique<JsonReport>(out); }

}  // namespace corvane::cli
