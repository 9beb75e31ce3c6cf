/*
 * Records requests in lists guarded by one mutex and answers with success, except that emit can be
 * told to fail. The readers return copies made under the same lock, so a test can inspect a list
 * while workers still add to it.
 */
#include "fake_app_handle.h"

namespace corvane::testing {

ShellResult FakeAppHandle::emit(std::string_view event, const Json& payload) {
    std::lock_guard lock(mutex_);
    // A failed emit is not recorded, since this returns before the push. The text is copied out,
    // so it stays in place for later calls.
    if (emit_failure_) return std::unexpected(*emit_failure_);
    events_.push_back({std::string(event), payload});
    return {};
}

void FakeAppHandle::exit(int code) {
    std::lock_guard lock(mutex_);
    // Nothing ends here: the test runs on, and a second call replaces the code.
    exit_code_ = code;
}

ShellResult FakeAppHandle::show_in_folder(const std::string& path) {
    std::lock_guard lock(mutex_);
    shown_in_folder_.push_back(path);
    return {};
}

void FakeAppHandle::upload_batch_changed(UploadBatchState state) {
    std::lock_guard lock(mutex_);
    upload_batch_states_.push_back(state);
}

std::vector<UploadBatchState> FakeAppHandle::upload_batch_states() const {
    std::lock_guard lock(mutex_);
    return upload_batch_states_;
}

void FakeAppHandle::fail_emits_with(std::string text) {
    std::lock_guard lock(mutex_);
    emit_failure_ = std::move(text);
}

std::vector<EmittedEvent> FakeAppHandle::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> FakeAppHandle::window_requests() const {
    std::lock_guard lock(mutex_);
    return window_requests_;
}

std::optional<int> FakeAppHandle::exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

std::vector<std::string> FakeAppHandle::shown_in_folder() const {
    std::lock_guard lock(mutex_);
    return shown_in_folder_;
}

ShellResult FakeAppHandle::record_window(std::string request) {
    std::lock_guard lock(mutex_);
    window_requests_.push_back(std::move(request));
    return {};
}

}  // namespace corvane::testing
