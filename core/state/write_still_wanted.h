#pragma once

#include <functional>

namespace corvane {

// Asked under the lock that forgetting takes, just before something kept for
// an account is written: false drops the write, so that one overtaken by a
// sign-out cannot bring back what the sign-out forgot. Empty: always wanted.
using WriteStillWanted = std::function<bool()>;

}  // namespace corvane
