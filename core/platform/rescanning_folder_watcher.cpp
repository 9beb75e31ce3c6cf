/*
 * Stands in for a real watcher by waiting without ever reporting a change: wait() sleeps until its
 * timeout passes or another thread calls wake(), and returns an empty list either way. The two
 * sides share one flag under the mutex.
 */
#include "platform/rescanning_folder_watcher.h"

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

namespace corvane::platform {
namespace {

class RescanningFolderWatcher final : public FolderWatcher {
public:
    WatchStart watch(const std::string& root) override {
        struct stat status {};
        if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return WatchStart::Missing;
        return WatchStart::Unsupported;
    }

    void unwatch(const std::string&) override {}

    std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds> timeout) override {
        std::unique_lock lock(mutex_);
        const auto woken = [this] { return woken_; };
        if (timeout) {
            woken_changed_.wait_for(lock, *timeout, woken);
        } else {
            woken_changed_.wait(lock, woken);
        }
        // Cleared under the same lock, so a wake() that came before wait() still ends it at once,
        // and several in a row count as one.
        woken_ = false;
        return {};
    }

    void wake() override {
        {
            const std::lock_guard lock(mutex_);
            woken_ = true;
        }
        woken_changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_changed_;
    bool woken_ = false;  // guarded by mutex_
};

}  // namespace

std::unique_ptr<FolderWatcher> make_rescanning_folder_watcher() { return std::make_unique<RescanningFolderWatcher>(); }

}  // namespace corvane::platform
