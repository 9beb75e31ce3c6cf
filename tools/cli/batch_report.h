#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "batch_summary.h"
#include "errors/app_error.h"
#include "json/json.h"
#include "progress_line.h"

namespace corvane::cli {

// One file of the batch, as the report names it.
struct BatchFile {
    std::string path;
    std::string name;
};

// How the batch ended, for its last line.
struct BatchEnd {
    BatchCounts counts;
    std::string text;  // summary_text's words
    std::string graph_id;
    std::string graph_name;
    int exit_status = 0;
};

// What an upload batch tells as it goes, in one of three forms: a terminal's
// (a progress line redrawn in place), a log's (one line per finished file)
// and a script's (one JSON object per event).
class BatchReport {
public:
    virtual ~BatchReport() = default;

    virtual void left_out(const Json& counts) = 0;
    virtual void sending(const BatchFile& file, std::size_t position, std::size_t total) = 0;
    // The core told how far the file is.
    virtual void progress(const BatchFile& file, const ProgressView& view) = 0;
    // Time passed: the speed and the time left may read otherwise now.
    virtual void redraw(const ProgressView& view) = 0;
    virtual void uploaded(const BatchFile& file, const Json& result) = 0;
    virtual void already_sent(const BatchFile& file, const Json& already_in) = 0;
    virtual void failed(const BatchFile& file, const AppError& error) = 0;
    virtual void retrying(const BatchFile& file, const AppError& error, std::chrono::seconds wait) = 0;
    // Nothing to send until the next retry falls due, `left` from now.
    virtual void waiting(std::chrono::seconds left) = 0;
    virtual void cancelled(const BatchFile& file) = 0;
    // Ctrl-C: the batch stops once the file being sent is cancelled, or, if
    // all of it had gone out already, once the backend has answered.
    virtual void stopping() = 0;
    virtual void ended(const BatchEnd& end) = 0;
};

// The terminal's form; `columns` is asked before each redraw, as the
// terminal may be resized meanwhile.
std::unique_ptr<BatchReport> terminal_report(std::FILE* out, std::size_t (*columns)());
std::unique_ptr<BatchReport> line_report(std::FILE* out);
std::unique_ptr<BatchReport> json_report(std::FILE* out);

}  // namespace corvane::cli
