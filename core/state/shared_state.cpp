/*
 * Hands out the state only while its mutex is held, and lets the guard's destructor decide whether
 * anyone may lock it again.
 */
#include "state/shared_state.h"

namespace corvane {

AppError state_lock_failed() { return AppError::internal("State lock failed"); }

SharedState::Guard::Guard(SharedState& owner, std::unique_lock<std::mutex> lock)
    : owner_(&owner), lock_(std::move(lock)), state_(&owner.state_),
      exceptions_on_entry_(std::uncaught_exceptions()) {}

SharedState::Guard::~Guard() {
    if (!lock_.owns_lock()) return;  // moved from
    // The count on entry lets a guard taken during another exception's unwinding end normally. The
    // mutex is still held here, as lock_ is released after this body.
    if (std::uncaught_exceptions() > exceptions_on_entry_) owner_->poisoned_ = true;
}

std::expected<SharedState::Guard, AppError> SharedState::lock() {
    std::unique_lock lock(mutex_);
    if (poisoned_) return std::unexpected(state_lock_failed());
    return Guard(*this, std::move(lock));
}

}  // namespace corvane
