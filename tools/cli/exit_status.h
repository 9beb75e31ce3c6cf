#pragma once

namespace corvane::cli {

// What a script tests after a command: the statuses are part of the contract.
inline constexpr int kSucceeded = 0;    // every file sent or already there; the command done
inline constexpr int kFailed = 1;       // some file failed, or the command did
inline constexpr int kUsageError = 2;   // arguments it does not accept, a graph it cannot find
inline constexpr int kNotSignedIn = 3;  // nobody signed in, or the session was rejected
inline constexpr int kInterrupted = 130;

}  // namespace corvane::cli
