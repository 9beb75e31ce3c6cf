#include "files/folder_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "errors/conversions.h"
#include "files/directory.h"
#include "log/log.h"
#include "text/utf8.h"
#include "zip/entry_name.h"

namespace corvane {
namespace {

constexpr std::size_t kMaxFolderFiles = 10'000;

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    path += name;
    return path;
}

// The conversion of the file-system failure, but naming the folder: with a
// whole tree behind one drop, "this file" alone would not say which.
AppError unreadable(std::error_code error, const std::string& folder) {
    return AppError::file(from_io_error(error).message(), folder);
}

// Why an entry is not handed on, or nothing when it is looked at further.
std::optional<std::string_view> reason_to_leave_out(const DirectoryEntry& entry) {
    if (entry.kind == EntryKind::Link) return "link";
    if (entry.kind == EntryKind::Other) return "not_a_file";
    // The same names that are skipped in archives.
    if (zip::is_support_file(entry.name)) return "support_file";
    if (entry.name.starts_with('.')) return "hidden";
    return std::nullopt;
}

void log_skipped(std::string_view entry_path, std::string_view reason) {
    log::info("folder_entry_skipped", {{"entry", to_valid_utf8(entry_path)}, {"reason", reason}});
}

class FolderWalk {
public:
    FolderWalk(const std::string& folder, const FileNameFilter& takes) : top_(folder), takes_(takes) {}

    Result<FolderFiles> run();

private:
    struct OpenFolder {
        Directory directory;
        FileIdentity identity;
        std::string path;
        std::vector<std::string> subfolders;
        std::size_t next = 0;
    };

    // A subfolder that cannot be read is left out and counted; only the top
    // one failing fails the walk.
    Result<void> enter(Directory directory, std::string path);
    Result<void> take_entry(OpenFolder& folder, DirectoryEntry& entry);
    bool holds_itself(const FileIdentity& identity) const;
    void leave_out_folder(std::string_view path, std::string_view reason);

    const std::string& top_;
    const FileNameFilter& takes_;
    FolderFiles found_;
    // One open handle per level below the top: children are opened relative
    // to their parent, never by a path a link could redirect.
    std::vector<OpenFolder> open_;
};

Result<FolderFiles> FolderWalk::run() {
    auto top = Directory::open(top_);
    if (!top) return std::unexpected(unreadable(top.error(), top_));
    if (auto entered = enter(std::move(*top), top_); !entered) return std::unexpected(entered.error());

    while (!open_.empty()) {
        OpenFolder& current = open_.back();
        if (current.next == current.subfolders.size()) {
            open_.pop_back();
            continue;
        }
        std::string path = joined(current.path, current.subfolders[current.next]);
        auto child = current.directory.open_folder(current.subfolders[current.next++]);
        if (!child) {
            leave_out_folder(path, "unreadable");
            continue;
        }
        if (auto entered = enter(std::move(*child), std::move(path)); !entered) return std::unexpected(entered.error());
    }
    log::info("folder_walked", {{"folder", top_},
                                {"count", found_.paths.size()},
                                {"unsupported", found_.unsupported},
                                {"unreadable_names", found_.unreadable_names},
                                {"unreadable_folders", found_.unreadable_folders}});
    return std::move(found_);
}

// Takes the folder's files at once and leaves its subfolders for later, so
// that they follow the files in the order.
Result<void> FolderWalk::enter(Directory directory, std::string path) {
    const bool is_top = open_.empty();
    const auto identity = directory.identity();
    auto entries = directory.entries();
    if (!identity || !entries) {
        const std::error_code error = identity ? entries.error() : identity.error();
        if (is_top) return std::unexpected(unreadable(error, path));
        leave_out_folder(path, "unreadable");
        return {};
    }
    if (holds_itself(*identity)) {
        return std::unexpected(AppError::file("This folder contains itself, so it can't be uploaded.", top_));
    }
    if (open_.size() > kMaxFolderDepth) {
        return std::unexpected(
            AppError::file("This folder is nested more than 256 levels deep. Drop a folder inside it instead.", top_));
    }
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    OpenFolder folder{std::move(directory), *identity, std::move(path), {}};
    for (DirectoryEntry& entry : *entries) {
        if (auto taken = take_entry(folder, entry); !taken) return taken;
    }
    open_.push_back(std::move(folder));
    return {};
}

Result<void> FolderWalk::take_entry(OpenFolder& folder, DirectoryEntry& entry) {
    std::string entry_path = joined(folder.path, entry.name);
    if (const auto reason = reason_to_leave_out(entry)) {
        log_skipped(entry_path, *reason);
    } else if (!is_valid_utf8(entry.name)) {
        // A path is handed on as text; a name that is not UTF-8 would come
        // back as a path that names nothing.
        if (entry.kind == EntryKind::Folder) {
            leave_out_folder(entry_path, "name_not_utf8");
        } else {
            ++found_.unreadable_names;
            log_skipped(entry_path, "name_not_utf8");
        }
    } else if (entry.kind == EntryKind::Folder) {
        folder.subfolders.push_back(std::move(entry.name));
    } else if (!takes_(entry.name)) {
        ++found_.unsupported;
        log_skipped(entry_path, "unsupported_type");
    } else if (found_.paths.size() == kMaxFolderFiles) {
        return std::unexpected(AppError::file("This folder holds more than 10,000 files. Drop a smaller folder.", top_));
    } else {
        found_.paths.push_back(std::move(entry_path));
    }
    return {};
}

bool FolderWalk::holds_itself(const FileIdentity& identity) const {
    return std::ranges::any_of(open_, [&identity](const OpenFolder& open) { return open.identity == identity; });
}

void FolderWalk::leave_out_folder(std::string_view path, std::string_view reason) {
    ++found_.unreadable_folders;
    log_skipped(path, reason);
}

}  // namespace

bool is_left_out_name(std::string_view name) { return zip::is_support_file(name) || name.starts_with('.'); }

bool is_folder(const LocalPath& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Result<FolderFiles> walk_folder(const LocalPath& folder, const FileNameFilter& takes) {
    return FolderWalk(folder.text(), takes).run();
}

}  // namespace corvane
