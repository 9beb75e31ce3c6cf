#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace corvane {

struct EasyHandleDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// Easy handles kept between requests. A fresh handle costs more than its
// request on a kept-alive loopback connection (curl builds a private multi
// handle, with its wake-up socket pair, for each one), so every request after
// the first of each concurrent thread reuses one, with its options reset.
// Each handle keeps the connections it opened across that reset: they are how
// requests reuse connections, and they go to one thread at a time with it.
class EasyHandlePool {
public:
    // Nothing when curl cannot allocate a handle.
    EasyHandle take();
    void give_back(EasyHandle easy);

private:
    std::mutex mutex_;
    std::vector<EasyHandle> idle_;
};

}  // namespace corvane
