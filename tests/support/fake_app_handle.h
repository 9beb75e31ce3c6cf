/*
 * Takes the place of the application's front end in tests: the core calls it through AppHandle and
 * MainWindow, and the test reads back what was asked. The nested Window keeps no record itself but
 * passes its requests to its owner, so they land in one list, in the order they were made.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.h"

namespace corvane::testing {

// Compares by name and payload, so a test can match a whole list of events at once.
struct EmittedEvent {
    std::string name;
    Json payload;
    bool operator==(const EmittedEvent&) const = default;
};

// A front end that records what the core asks of it, in order. Thread-safe:
// events come from command workers.
class FakeAppHandle final : public AppHandle {
public:
    class Window final : public MainWindow {
    public:
        explicit Window(FakeAppHandle& owner) : owner_(owner) {}
        ShellResult show() override { return owner_.record_window("show"); }
        ShellResult unminimize() override { return owner_.record_window("unminimize"); }
        ShellResult focus() override { return owner_.record_window("focus"); }
        ShellResult hide() override { return owner_.record_window("hide"); }

    private:
        FakeAppHandle& owner_;
    };

    ShellResult emit(std::string_view event, const Json& payload) override;
    // The window is a member of this object: the pointer lasts as long as the handle, and the
    // caller must not delete it. After remove_window the answer is nullptr, as for an app without
    // a window.
    MainWindow* main_window() override { return has_window_ ? &window_ : nullptr; }
    void exit(int code) override;
    ShellResult show_in_folder(const std::string& path) override;
    void upload_batch_changed(UploadBatchState state) override;

    // Makes every later emit fail with `text`.
    void fail_emits_with(std::string text);
    void remove_window() { has_window_ = false; }

    std::vector<EmittedEvent> events() const;
    std::vector<std::string> window_requests() const;
    std::optional<int> exit_code() const;
    std::vector<std::string> shown_in_folder() const;
    std::vector<UploadBatchState> upload_batch_states() const;

private:
    ShellResult record_window(std::string request);

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<EmittedEvent> events_;
    std::vector<std::string> window_requests_;
    std::vector<std::string> shown_in_folder_;
    std::vector<UploadBatchState> upload_batch_states_;
    std::optional<int> exit_code_;
    std::optional<std::string> emit_failure_;
    bool has_window_ = true;
    // Holds a reference back to this object, so the handle must stay where it is; the mutex
    // already rules out copying and moving it.
    Window window_{*this};
};

}  // namespace corvane::testing
