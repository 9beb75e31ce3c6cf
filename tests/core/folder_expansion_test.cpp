/*
 * Tests how dropped folders are expanded into files to upload: the order of the results, what is
 * left out and why, the limits on count and depth, and the single event that reports left-out
 * files. A table of folder layouts runs through commands::expand_upload_paths, with make()
 * building each layout and shown() and skipped_entries() turning paths and log lines into the
 * table's short form. Helper classes take away read access for a while, and restore it when they
 * go out of scope. Separate tests cover a folder that contains itself and batches of several
 * folders.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <thread>

#include "commands/upload.h"
#include "fake_command_context.h"
#include "files/folder_walk.h"
#include "local_paths.h"
#include "log_capture.h"
#include "scratch_directory.h"
#include "zip/output_folder.h"
#include "zip_builder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Root reads every folder whatever its mode says. Without these two
// capabilities in its effective set, the calling thread (capabilities are per
// thread) is held to the mode bits like anyone else; they stay permitted, so
// they come back when this goes.
class ModeBitsEnforced {
public:
    // Reads the thread's capabilities, clears two effective bits in a copy and installs the copy.
    // If either call fails, changed_ stays false and the thread keeps its rights, so callers must
    // check whether a folder is really closed to them.
    ModeBitsEnforced() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Version 3 of this interface splits the capabilities over two 32-bit words. Both bits
        // used here have numbers below 32, so they are in the first.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ModeBitsEnforced() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    // A copy would put the saved capabilities back a second time, perhaps while another object
    // still relies on the lowered ones.
    ModeBitsEnforced(const ModeBitsEnforced&) = delete;
    ModeBitsEnforced& operator=(const ModeBitsEnforced&) = delete;

private:
    // Process id 0 means the calling thread, so the object must be destroyed on the thread that
    // made it.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// A folder whose mode lets nobody in, opened up again afterwards so that it
// can be cleaned away.
class LockedFolder {
public:
    // The result of chmod is not checked here; really_locked() tells whether the lock took hold.
    explicit LockedFolder(std::string path) : path_(std::move(path)) { ::chmod(path_.c_str(), 0); }
    ~LockedFolder() { ::chmod(path_.c_str(), 0700); }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // Tries to open the folder for reading instead of looking at its mode, since a privileged
    // process can get in whatever the mode says. Any failure to open counts as locked.
    bool really_locked() const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return true;
        ::close(fd);
        return false;
    }

private:
    std::string path_;
};

std::vector<std::string> numbered(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        // Five digits with leading zeros make byte order the same as numeric order, so the list
        // also serves as the expected result. The names run from many/00000.txt up to
        // many/09999.txt for 10,000.
        std::snprintf(name, sizeof name, "many/%05zu.txt", i);
        names.emplace_back(name);
    }
    return names;
}

// Takes the first list by value and appends to that copy, so both arguments stay unchanged for the
// caller.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kUnreadable = "Can't read this file. Check its permissions.";
const std::string kTooMany = "This folder holds more than 10,000 files. Drop a smaller folder.";
const std::string kTooDeep = "This folder is nested more than 256 levels deep. Drop a folder inside it instead.";

// "d/d/…/" with `levels` folders.
std::string nested(std::size_t levels) {
    std::string path;
    for (std::size_t i = 0; i < levels; ++i) path += "d/";
    return path;
}

// Paths are relative to the dropped folder. A name ending in "/" is an empty
// folder, one ending in "zip" an archive holding x.txt and y/z.md, and one
// starting with "|" a named pipe; every other name is a file of one byte.
// In the results, "[stem]" stands for the folder an archive was unpacked to.
struct FolderCase {
    std::string name;
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::string>> links = {};  // where, pointing to (as written)
    // An empty string locks the dropped folder itself, while no value locks nothing.
    std::optional<std::string> locked = {};                       // a folder this test may not read
    std::vector<std::string> expected = {};
    // This and the next two counts are reported in the event, and their sum is its "count".
    std::size_t unsupported = 0;
    std::size_t unreadable_names = 0;
    std::size_t unreadable_folders = 0;
    std::vector<std::string> skipped = {};  // "entry reason", in the order logged
    // An empty folder name stands for the dropped folder. A row with an error also expects no
    // event and no newly unpacked archive.
    std::optional<std::pair<std::string, std::string>> error = {};  // message, folder named
};

class FolderExpansionTest : public ::testing::Test {
protected:
    // Builds a layout under `root`, creating parent folders as needed. The links come last, when
    // the folders that hold them exist.
    void make(const std::string& root, const std::vector<std::string>& items,
              const std::vector<std::pair<std::string, std::string>>& links = {}) {
        fs::create_directories(root);
        for (const std::string& item : items) {
            const bool pipe = item.starts_with('|');
            const fs::path path = fs::path(root) / (pipe ? item.substr(1) : item);
            // A name ending in a slash is created as a folder itself; for the others only the
            // parent is created here.
            fs::create_directories(item.ends_with('/') ? path : path.parent_path());
            if (item.ends_with('/')) continue;
            if (pipe) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            } else if (item.ends_with("zip") || item.ends_with("ZIP")) {
                testing::write_file(path, testing::build_zip({{.name = "x.txt", .data = "x"}, {.name = "y/z.md", .data = "z"}}));
            } else {
                testing::write_file(path, "1");
            }
        }
        // The target is stored as written and not checked. A relative one is resolved from the
        // folder holding the link, and it may point to nothing.
        for (const auto& [where, target] : links) fs::create_symlink(target, fs::path(root) / where);
    }

    // A result path as the table writes it.
    std::string shown(const std::string& root, const std::string& path) const {
        // Files inside the dropped folder are shown relative to it. Paths that are neither there
        // nor in the uploads folder are returned whole, so a stray result shows up clearly in a
        // failure.
        if (path.starts_with(root + "/")) return path.substr(root.size() + 1);
        const std::string uploads = scratch / (zip::uploads_folder_name() + "/");
        if (!path.starts_with(uploads)) return path;
        const std::string rest = path.substr(uploads.size());
        const std::string folder = rest.substr(0, rest.find('/'));
        // Drops the part of the folder name from its last hyphen on, which varies between runs. A
        // folder called pack-7 would turn pack-7/x.txt into [pack]/x.txt, and hyphens earlier in
        // the stem are kept.
        return "[" + folder.substr(0, folder.rfind('-')) + "]" + rest.substr(folder.size());
    }

    // The entries under `root` that were logged as left out, as "name reason".
    std::vector<std::string> skipped_entries(const std::string& root) const {
        // The log gathers events from all rows so far, so entries are picked by their root. The
        // closing slash matters: without it, drop-1 would also match drop-10.
        const std::string prefix = "folder_entry_skipped entry=\"" + root + "/";
        const std::string reason = "\" reason=\"";
        std::vector<std::string> skipped;
        for (const std::string& event : log.events_named("folder_entry_skipped")) {
            if (!event.starts_with(prefix)) continue;
            const std::size_t name_end = event.find(reason);
            // Cuts out the name between the prefix and the reason, then the reason without its
            // closing quote, which is the final 1 in the subtraction.
            skipped.push_back(event.substr(prefix.size(), name_end - prefix.size()) + " " +
                              event.substr(name_end + reason.size(), event.size() - name_end - reason.size() - 1));
        }
        return skipped;
    }

    std::size_t unpacked_folders() const {
        const fs::path uploads = scratch / zip::uploads_folder_name();
        // The uploads folder need not exist before something is unpacked, and iterating over a
        // missing folder would throw.
        if (!fs::exists(uploads)) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(uploads), fs::directory_iterator()));
    }

    testing::ScratchDirectory scratch;
    testing::FakeCommandContext fakes;
    // Refers into `fakes`, which therefore has to be declared first.
    AppContext& context = fakes.context;
    testing::FakeAppHandle& app = fakes.app;
    testing::LogCapture log;
};

TEST_F(FolderExpansionTest, FolderLayouts) {
    // Byte order puts capitals first: B.pdf and Z.pdf come before b.pdf. Within a folder its files
    // come before its subfolders, so a/x.pdf precedes a/b/y.pdf. Support files match by exact
    // name, so thumbs.db is merely an unsupported type. The depth limit counts folders below the
    // dropped one: 256 pass and 257 fail. For the file limit an archive counts as one file, so
    // 10,000 files and pack.zip make 10,001.
    const std::vector<FolderCase> cases = {
        {.name = "nested folders: files before subfolders, names in byte order, depth first",
         .items = {"b.pdf", "B.pdf", "a/x.pdf", "a/b/y.pdf", "a/c.pdf", "Z.pdf", "c/d.pdf"},
         .expected = {"B.pdf", "Z.pdf", "b.pdf", "a/c.pdf", "a/x.pdf", "a/b/y.pdf", "c/d.pdf"}},
        {.name = "an empty folder and empty subfolders give nothing", .items = {"empty/", "more/empty/"}},
        {.name = "hidden files and folders are left out at any depth",
         .items = {".git/HEAD.txt", ".env.md", "notes.md", "sub/.cache/x.pdf", "sub/y.pdf"},
         .expected = {"notes.md", "sub/y.pdf"},
         .skipped = {".env.md hidden", ".git hidden", "sub/.cache hidden"}},
        {.name = "support files and folders are left out by their exact names",
         .items = {"__MACOSX/._a.pdf", ".DS_Store", "Thumbs.db", "desktop.ini", "._a.pdf", "a.pdf", "thumbs.db"},
         .expected = {"a.pdf"},
         .unsupported = 1,
         .skipped = {".DS_Store support_file", "._a.pdf support_file", "Thumbs.db support_file",
                     "__MACOSX support_file", "desktop.ini support_file", "thumbs.db unsupported_type"}},
        {.name = "links to a file, a folder, the parent, outside and nowhere are not followed",
         .items = {"a.pdf", "sub/b.pdf"},
         .links = {{"to-file.pdf", "a.pdf"}, {"to-folder", "sub"}, {"to-parent", ".."}, {"sub/outside", "/etc"},
                   {"dangling.pdf", "missing.pdf"}},
         .expected = {"a.pdf", "sub/b.pdf"},
         .skipped = {"dangling.pdf link", "to-file.pdf link", "to-folder link", "to-parent link", "sub/outside link"}},
        {.name = "archives inside are unpacked in their place",
         .items = {"a.pdf", "pack.zip", "z.txt", "sub/inner.ZIP"},
         .expected = {"a.pdf", "[pack]/x.txt", "[pack]/y/z.md", "z.txt", "[inner]/x.txt", "[inner]/y/z.md"}},
        {.name = "files of types not taken are counted and left out",
         .items = {"a.pdf", "b.exe", "c.py", "README", "report.", "f.PDF"},
         .expected = {"a.pdf", "f.PDF"},
         .unsupported = 4,
         .skipped = {"README unsupported_type", "b.exe unsupported_type", "c.py unsupported_type",
                     "report. unsupported_type"}},
        {.name = "pipes are left out; names that are not UTF-8 are left out and counted",
         .items = {"a.pdf", "|pipe.pdf", "bad\xff.pdf", "r\xe9sum\xe9/b.pdf"},
         .expected = {"a.pdf"},
         .unreadable_names = 1,
         .unreadable_folders = 1,
         .skipped = {"bad\xef\xbf\xbd.pdf name_not_utf8", "pipe.pdf not_a_file", "r\xef\xbf\xbdsum\xef\xbf\xbd name_not_utf8"}},
        {.name = "an unreadable subfolder is left out and counted, and the rest goes",
         .items = {"a.pdf", "locked/b.pdf", "z/c.pdf"},
         .locked = "locked",
         .expected = {"a.pdf", "z/c.pdf"},
         .unreadable_folders = 1,
         .skipped = {"locked unreadable"}},
        {.name = "256 levels of folders are walked",
         .items = {nested(256) + "deep.pdf"},
         .expected = {nested(256) + "deep.pdf"}},
        {.name = "a 257th level fails the expansion",
         .items = {nested(257) + "deep.pdf"},
         .error = {{kTooDeep, ""}}},
        {.name = "an unreadable dropped folder fails the expansion and is named",
         .items = {"a.pdf"},
         .locked = "",
         .error = {{kUnreadable, ""}}},
        {.name = "10,000 files pass when what is left out is not counted",
         .items = numbered(10'000) + std::vector<std::string>{".hidden.pdf", "tool.exe", "Thumbs.db"},
         .expected = numbered(10'000),
         .unsupported = 1,
         .skipped = {".hidden.pdf hidden", "Thumbs.db support_file", "tool.exe unsupported_type"}},
        {.name = "10,001 files fail before any archive is unpacked",
         .items = numbered(10'000) + std::vector<std::string>{"pack.zip"},
         .error = {{kTooMany, ""}}},
    };

    // Rows whose folder could not be locked are collected here, so that the remaining rows still
    // run.
    std::vector<std::string> not_run;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FolderCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string root = scratch / ("drop-" + std::to_string(i));
        make(root, c.items, c.links);
        // Events and unpacked folders pile up over the rows, so both are counted beforehand and
        // only the difference is judged.
        const std::size_t events_before = app.events().size();
        const std::size_t unpacked_before = unpacked_folders();

        // Both objects last until the end of the row, including when it is left by `continue`.
        // They are destroyed in reverse order, so the capabilities return before the folder's mode
        // does, and the next row starts with full rights.
        std::optional<LockedFolder> locked;
        std::optional<ModeBitsEnforced> enforced;
        if (c.locked) {
            locked.emplace(c.locked->empty() ? root : root + "/" + *c.locked);
            enforced.emplace();
            // Without a real lock the row would expect a failure that cannot happen, so it is set
            // aside and not judged.
            if (!locked->really_locked()) {
                not_run.push_back(c.name);
                continue;
            }
        }

        const auto expanded = commands::expand_upload_paths(context, {root});

        if (c.error) {
            const auto& [message, folder] = *c.error;
            EXPECT_EQ(expanded, std::unexpected(AppError::file(message, folder.empty() ? root : root + "/" + folder)));
        } else {
            ASSERT_TRUE(expanded) << expanded.error().message();
            std::vector<std::string> relative;
            // Turning the paths into the short form makes rows comparable even though scratch and
            // unpack folders have changing names.
            for (const std::string& path : *expanded) relative.push_back(shown(root, path));
            EXPECT_EQ(relative, c.expected);
        }
        // Checked for failing rows too; those in the table list no skipped entries.
        EXPECT_EQ(skipped_entries(root), c.skipped);
        const std::vector<testing::EmittedEvent> all_events = app.events();
        const std::vector<testing::EmittedEvent> events(all_events.begin() + static_cast<std::ptrdiff_t>(events_before),
                                                        all_events.end());
        // Hidden files, support files, links and pipes are logged as skipped but are not part of
        // this sum. A row with such entries alone therefore expects no event.
        const std::size_t left_out = c.unsupported + c.unreadable_names + c.unreadable_folders;
        if (left_out > 0 && !c.error) {
            EXPECT_THAT(events, ElementsAre(testing::EmittedEvent{"unsupported-files-left-out",
                                                                  {{"count", left_out},
                                                                   {"unsupported", c.unsupported},
                                                                   {"unreadableNames", c.unreadable_names},
                                                                   {"unreadableFolders", c.unreadable_folders}}}));
        } else {
            EXPECT_THAT(events, IsEmpty());
        }
        if (c.error) {
            // A limit that is broken must be noticed before unpacking starts, or files from
            // pack.zip would be left on disk.
            EXPECT_EQ(unpacked_folders(), unpacked_before);
        }
    }
    // Skipping waits until here because GTEST_SKIP returns from the test and would hide the rows
    // that can run. The message lists the ones that did not.
    if (!not_run.empty()) {
        GTEST_SKIP() << "this process reads folders whatever their mode (root, and its capabilities could not be "
                        "lowered), so these rows could not run: "
                     << ::testing::PrintToString(not_run);
    }
}

// A folder that holds itself needs a bind mount. It is made in a mount
// namespace of one thread's own (a thread may leave its process's), so that
// nothing outside that thread ever sees it, and it goes with the thread.
TEST_F(FolderExpansionTest, AFolderThatHoldsItselfEndsWithAClearError) {
    const std::string root = scratch / "looped";
    make(root, {"a.pdf", "inside/b.pdf", "inside/mirror/"});
    bool mounted = false;
    // Carries the result out of the thread; it stays empty if the mount could not be made.
    std::optional<Result<FolderFiles>> walked;
    // The thread is joined at once, so capturing the locals by reference is sound and they can be
    // read afterwards without a lock.
    std::thread([&] {
        // The order matters, and && stops at the first step that fails. After the thread has its
        // own namespace, its mounts are made private so the bind mount does not spread to others.
        // The last step puts the dropped folder itself at inside/mirror, so a naive walk would go
        // round through inside/mirror/inside/mirror without end.
        mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  ::mount(root.c_str(), (root + "/inside/mirror").c_str(), nullptr, MS_BIND, nullptr) == 0;
        // The walk has to run on this thread, as the mount is not visible elsewhere. The callback
        // accepts every name, so no file is refused for its type.
        if (mounted) walked = walk_folder(testing::local_path(root), [](std::string_view) { return true; });
    }).join();
    // Making the namespace needs privileges that a test process may lack, so failure here skips
    // the test.
    if (!mounted) GTEST_SKIP() << "this process may not make a mount namespace";

    ASSERT_TRUE(walked);
    EXPECT_EQ(*walked, std::unexpected(AppError::file("This folder contains itself, so it can't be uploaded.", root)));
}

TEST_F(FolderExpansionTest, FoldersTakeTheirPlaceInTheBatchAndShareOneNote) {
    const std::string photos = scratch / "photos";
    const std::string papers = scratch / "papers";
    make(photos, {"a.jpg", "b.raw"});
    make(papers, {"c.txt", "d.py", "e.js"});
    fs::create_symlink(papers, scratch / "papers-link");

    // The last two paths do not exist and pass through unchanged. Files under papers-link keep the
    // link's path in the result and are not rewritten to the folder it points to.
    const auto expanded = commands::expand_upload_paths(
        context, {"/tmp/report.pdf", photos, scratch / "papers-link", "/no/such/notes.xyz", scratch / "plain.exe"});

    ASSERT_TRUE(expanded) << expanded.error().message();
    // A link dropped by itself is what the person chose, so it is walked;
    // files dropped by themselves are left to validation, whatever their type.
    EXPECT_THAT(*expanded, ElementsAre("/tmp/report.pdf", photos + "/a.jpg", scratch / "papers-link/c.txt",
                                       "/no/such/notes.xyz", scratch / "plain.exe"));
    // One event covers both folders: b.raw from the first, and d.py and e.js from the second, make
    // three. plain.exe was dropped by itself and is not counted.
    EXPECT_THAT(app.events(), ElementsAre(testing::EmittedEvent{
                                  "unsupported-files-left-out",
                                  {{"count", 3}, {"unsupported", 3}, {"unreadableNames", 0}, {"unreadableFolders", 0}}}));
    // The count is the number of paths returned, not of files left out.
    EXPECT_THAT(log.events_named("upload_paths_expanded"), ElementsAre("upload_paths_expanded count=5"));
}

TEST_F(FolderExpansionTest, AFolderThatFailsEndsTheCallWithoutANote) {
    const std::string fine = scratch / "fine";
    const std::string big = scratch / "big";
    // b.exe would be reported if the call succeeded. It gives the test something to lose when the
    // second folder fails.
    make(fine, {"a.txt", "b.exe"});
    // One file above the limit of 10,000.
    make(big, numbered(10'001));

    const auto expanded = commands::expand_upload_paths(context, {fine, big, "/tmp/after.pdf"});

    // The error names the folder that failed, not the first in the list, and none of the files
    // already found in `fine` are returned.
    EXPECT_EQ(expanded, std::unexpected(AppError::file(kTooMany, big)));
    EXPECT_THAT(app.events(), IsEmpty());
    EXPECT_THAT(log.events_named("upload_paths_expanded"), IsEmpty());
}

}  // namespace
}  // namespace corvane
