/*
 * Sends a planned batch one file at a time from a single loop. run() picks an index, attempt()
 * starts the upload and reads the mailbox until that call ends, and settle() either closes the
 * file or puts it back for a later retry. The same mailbox brings progress, call endings and
 * Ctrl-C, so waiting for a retry and waiting for an upload can both be interrupted. bytes_ and
 * rate_ gather the figures for the progress line, and end() turns the counts and stop flags into
 * the exit status.
 */
#include "upload_batch.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "app/batch_retries.h"
#include "batch_bytes.h"
#include "exit_status.h"
#include "files/path_name.h"
#include "text/utf8.h"
#include "transfer_rate.h"

namespace corvane::cli {
namespace {

using Clock = Mailbox::Clock;

// The progress line moves with the file's bytes; between them (a slow line,
// a server thinking) it is redrawn this often, so speed and time left stay true.
constexpr std::chrono::seconds kRedrawInterval{1};

BatchFile batch_file(const std::string& path) {
    const std::optional<std::string_view> name = last_path_component(path);
    // Only the shown name is made valid UTF-8; the path keeps its exact bytes, since it has to
    // open the file and match progress events.
    return {path, name ? to_valid_utf8(*name) : to_valid_utf8(path)};
}

// Each file is known by its index in the plan. Until it is settled, that index is in
// first_attempts_, in retries_ or in the running attempt, and never in two of them.
class UploadBatch {
public:
    UploadBatch(CoreCalls& core, BatchReport& report, const BatchPlan& plan)
        : core_(core), report_(report), plan_(plan), bytes_(plan.sizes), failures_(plan.files.size(), 0) {
        for (std::size_t file = 0; file < plan.files.size(); ++file) first_attempts_.push_back(file);
    }

    int run() {
        while (!stopped()) {
            std::optional<std::size_t> next = next_file();
            if (!next) break;
            attempt(*next);
        }
        // Whatever was still queued or waiting for a retry when the loop stopped counts as
        // cancelled: with 10 files and 7 settled, 3 are added. A file aborted during its attempt
        // was settled already, so it is not counted twice.
        counts_.cancelled += plan_.files.size() - settled_;
        return end();
    }

private:
    bool stopped() const { return interrupted_ || session_rejected_; }

    // First attempts in order, then the retries as they fall due.
    std::optional<std::size_t> next_file() {
        if (!first_attempts_.empty()) {
            const std::size_t file = first_attempts_.front();
            first_attempts_.pop_front();
            return file;
        }
        if (retries_.empty()) return std::nullopt;
        // The map is ordered by due time, so its first entry is the next retry. Nothing is added
        // during the wait, so that entry is still the first one afterwards.
        const Clock::time_point due = retries_.begin()->first;
        for (Clock::time_point now = Clock::now(); !interrupted_ && now < due; now = Clock::now()) {
            // Rounded up, so 2.3 s left reads 3 and the countdown never shows 0 while it still
            // waits.
            report_.waiting(std::chrono::ceil<std::chrono::seconds>(due - now));
            // Waits for at most one redraw interval, or less if the retry falls due sooner.
            // Messages other than an interrupt are taken and dropped, as no upload is running.
            const auto message = core_.mailbox().take(std::min(due, now + kRedrawInterval));
            if (message && std::holds_alternative<Interrupted>(*message)) {
                interrupted_ = true;
                report_.stopping();
            }
        }
        if (interrupted_) return std::nullopt;
        const std::size_t file = retries_.begin()->second;
        retries_.erase(retries_.begin());
        return file;
    }

    void attempt(std::size_t index) {
        const BatchFile file = batch_file(plan_.files[index]);
        // The position is the number of settled files plus one, so a file put back for a retry
        // does not move it on.
        report_.sending(file, settled_ + 1, plan_.files.size());
        const std::uint64_t ticket =
            core_.start("upload_file", Json{{"filePath", file.path},
                                            {"windowVisible", false},
                                            {"skipAlreadySent", !plan_.send_anyway},
                                            {"graphId", plan_.graph_id}});
        // The planned size stands in until the first progress event brings the real total.
        FileBytes file_bytes{0, plan_.sizes[index].value_or(0)};
        report_.redraw(view_of(file, file_bytes));

        for (;;) {
            std::optional<Message> message = core_.mailbox().take(Clock::now() + kRedrawInterval);
            // Nothing came within the interval: the same byte counts are drawn again with a fresh
            // speed.
            if (!message) {
                report_.redraw(view_of(file, file_bytes));
                continue;
            }
            if (auto* event = std::get_if<CoreEvent>(&*message)) {
                // Skips other events, and progress that belongs to another path.
                if (event->name != "upload-progress" || event->payload.value("filePath", "") != file.path) continue;
                file_bytes = {event->payload.value("sentBytes", std::uint64_t{0}),
                              event->payload.value("totalBytes", std::uint64_t{0})};
                // bytes_ must have the new count before rate_ samples the batch's moved bytes.
                bytes_.sending(file_bytes.sent);
                rate_.record(bytes_.moved(), Clock::now());
                report_.progress(file, view_of(file, file_bytes));
            } else if (std::holds_alternative<Interrupted>(*message)) {
                interrupted_ = true;
                report_.stopping();
                // The loop goes on after asking for the abort, because only the upload's own
                // ending tells how it went: a file that got through just before still counts as
                // uploaded.
                core_.start("cancel_upload", Json{{"filePath", file.path}});
            } else if (auto* ended = std::get_if<CallEnded>(&*message); ended && ended->ticket == ticket) {
                return settle(index, file, result_of(std::move(ended->reply)));
            }
        }
    }

    // Takes one attempt's outcome. Each branch raises settled_ exactly once, except the retry,
    // which leaves the file open; run() relies on this for its cancelled count.
    void settle(std::size_t index, const BatchFile& file, Result<Json> outcome) {
        if (outcome && outcome->contains("alreadyIn")) {
            const Json& already_in = (*outcome)["alreadyIn"];
            skipped_graphs_.insert(already_in.value("graphName", std::string()));
            ++counts_.skipped;
            bytes_.file_left(index);
            ++settled_;
            return report_.already_sent(file, already_in);
        }
        if (outcome) {
            ++counts_.uploaded;
            bytes_.file_sent(index);
            ++settled_;
            return report_.uploaded(file, *outcome);
        }
        const AppError& error = outcome.error();
        if (error.kind() == AppError::Kind::Cancelled) {
            ++counts_.cancelled;
            bytes_.file_left(index);
            ++settled_;
            return report_.cancelled(file);
        }
        // Signed out elsewhere, or the session refused: no file can go now.
        if (error.kind() == AppError::Kind::Auth) session_rejected_ = true;
        // Once the batch is stopping, a failure is final. Otherwise the failure count, 1 for the
        // first, goes into the choice of wait, and no wait means the file has failed for good.
        const std::optional<std::chrono::seconds> wait =
            stopped() ? std::nullopt : batch_retry_wait(error, ++failures_[index]);
        if (wait) {
            bytes_.attempt_ended();
            retries_.emplace(Clock::now() + *wait, index);
            return report_.retrying(file, error, *wait);
        }
        ++counts_.failed;
        bytes_.file_left(index);
        ++settled_;
        report_.failed(file, error);
    }

    struct FileBytes {
        std::uint64_t sent = 0;
        std::uint64_t total = 0;
    };

    ProgressView view_of(const BatchFile& file, const FileBytes& file_bytes) {
        // One reading of the clock serves both the speed and the steadiness, so they describe the
        // same moment.
        const Clock::time_point now = Clock::now();
        return ProgressView{.file_name = file.name,
                            .file_sent = file_bytes.sent,
                            .file_total = file_bytes.total,
                            .batch_sent = bytes_.sent(),
                            .batch_total = bytes_.total(),
                            .speed_and_time_left = speed_and_time_left(rate_.bytes_per_second(now),
                                                                       rate_.is_steady(now), bytes_.remaining())};
    }

    int end() {
        // Later tests override earlier ones: a batch with two failed files that was then
        // interrupted ends with kInterrupted, not kFailed.
        int status = kSucceeded;
        if (counts_.failed > 0) status = kFailed;
        if (session_rejected_) status = kNotSignedIn;
        if (interrupted_) status = kInterrupted;
        // A graph is named only when all skipped files were in the same one; with two different
        // graphs the name stays empty.
        const std::string skipped_graph = skipped_graphs_.size() == 1 ? *skipped_graphs_.begin() : "";
        report_.ended(BatchEnd{counts_, summary_text(counts_, skipped_graph, plan_.graph_name), plan_.graph_id,
                               plan_.graph_name, status});
        return status;
    }

    CoreCalls& core_;
    BatchReport& report_;
    // A reference, so the plan must outlive the batch object.
    const BatchPlan& plan_;
    BatchBytes bytes_;
    TransferRate rate_;
    std::deque<std::size_t> first_attempts_;
    std::multimap<Clock::time_point, std::size_t> retries_;
    // Failed attempts by file index, kept across that file's retries.
    std::vector<std::size_t> failures_;
    std::size_t settled_ = 0;
    BatchCounts counts_;
    std::set<std::string> skipped_graphs_;
    bool interrupted_ = false;
    bool session_rejected_ = false;
};

}  // namespace

int run_upload_batch(CoreCalls& core, InterruptWatch& interrupts, BatchReport& report, const BatchPlan& plan) {
    // Interrupts are posted as messages only while the batch's loop is there to read them.
    interrupts.post_first_interrupt(true);
    const int status = UploadBatch(core, report, plan).run();
    // Nothing is left to stop cleanly.
    interrupts.post_first_interrupt(false);
    return status;
}

}  // namespace corvane::cli
