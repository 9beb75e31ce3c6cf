/*
 * Queues tasks on the worker pool and waits for them.
 */
#include "app/runtime.h"

#include <asio/post.hpp>

namespace corvane {

void Runtime::spawn(std::function<void()> task) { asio::post(pool_, std::move(task)); }

void Runtime::finish() { pool_.wait(); }

}  // namespace corvane
