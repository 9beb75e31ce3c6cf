#pragma once

#include <exception>
#include <expected>
#include <mutex>

#include "errors/app_error.h"
#include "state/app_state.h"

namespace corvane {

// AppState behind its one lock. The lock is poisoned when an exception leaves
// a critical section: the state may then be half-changed, so every later
// attempt fails with "State lock failed" instead of handing it out.
class SharedState {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&&) = delete;
        ~Guard();

        AppState* operator->() const { return state_; }
        AppState& operator*() const { return *state_; }

    private:
        friend class SharedState;
        Guard(SharedState& owner, std::unique_lock<std::mutex> lock);

        SharedState* owner_;
        std::unique_lock<std::mutex> lock_;
        AppState* state_;
        int exceptions_on_entry_;
    };

    explicit SharedState(AppState initial) : state_(std::move(initial)) {}

    std::expected<Guard, AppError> lock();

    // Runs `change` under the lock and returns its result.
    template <typename Change>
    auto with(Change&& change) -> Result<std::invoke_result_t<Change, AppState&>> {
        auto guard = lock();
        if (!guard) return std::unexpected(guard.error());
        if constexpr (std::is_void_v<std::invoke_result_t<Change, AppState&>>) {
            change(**guard);
            return {};
        } else {
            return change(**guard);
        }
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;  // guarded by mutex_
    AppState state_;
};

AppError state_lock_failed();

}  // namespace corvane
