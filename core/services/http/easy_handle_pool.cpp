#include "services/http/easy_handle_pool.h"

namespace corvane {

EasyHandle EasyHandlePool::take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            EasyHandle easy = std::move(idle_.back());
            idle_.pop_back();
            return easy;
        }
    }
    return EasyHandle(curl_easy_init());
}

void EasyHandlePool::give_back(EasyHandle easy) {
    // What one request set must not leak into the next.
    curl_easy_reset(easy.get());
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(easy));
}

}  // namespace corvane
