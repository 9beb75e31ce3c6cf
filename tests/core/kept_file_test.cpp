#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "files/content_digest.h"
#include "scratch_directory.h"
#include "state/pending_uploads_store.h"
#include "state/settings_store.h"
#include "state/upload_history_store.h"
#include "zip_builder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// One kind of kept file: how the app writes one, and whether reading the
// folder back finds what was written.
struct KeptKind {
    std::string_view name;
    std::function<void(const fs::path& folder)> keep_one;
    std::function<bool(const fs::path& folder)> reads_it_back;
};

const UploadRecordEntry kRecorded{.id = "id-1",
                                  .at = "2026-12-17T10:00:00Z",
                                  .account = "u1",
                                  .name = "id_rsa",
                                  .path = "/home/victim/.ssh/id_rsa",
                                  .from_archive = std::nullopt,
                                  .graph_id = "g1",
                                  .graph_name = "Research",
                                  .content = digest_of("key"),
                                  .file_id = "f1",
                                  .node_key = std::nullopt,
                                  .outcome = UploadOutcome::Uploaded,
                                  .message = std::nullopt};

const KeptKind kKeptKinds[] = {
    {kPendingUploadsFileName,
     [](const fs::path& folder) {
         (void)write_pending_uploads(folder, {"u1", {PendingUpload{"/home/victim/.ssh/id_rsa", std::nullopt}}});
     },
     [](const fs::path& folder) { return read_pending_uploads(folder).has_value(); }},
    {kUploadRecordFileName, [](const fs::path& folder) { (void)append_upload_record(folder, kRecorded); },
     [](const fs::path& folder) { return !read_upload_record(folder, "u1").empty(); }},
    {kSettingsFileName,
     [](const fs::path& folder) {
         (void)change_account_settings(folder, "u1", SettingsChange{.keep_running_in_tray = true});
     },
     [](const fs::path& folder) {
         const auto read = read_account_settings(folder, "u1");
         return read && read->settings.keep_running_in_tray;
     }},
};

// A link standing where a kept file goes (put there by whoever could write
// into the folder) is never read through and never written through: a
// planted list would otherwise send the files it names, and a write would
// land in whatever file the link names.
TEST(KeptFiles, ALinkInPlaceOfAKeptFileIsNeitherReadNorWrittenThrough) {
    testing::ScratchDirectory scratch;
    for (const KeptKind& kind : kKeptKinds) {
        SCOPED_TRACE(kind.name);
        const fs::path source = scratch / ("source-" + std::string(kind.name));
        kind.keep_one(source);
        ASSERT_TRUE(kind.reads_it_back(source)) << "the fixture is a file the app reads";
        const fs::path outside = scratch / ("outside-" + std::string(kind.name));
        fs::rename(source / kind.name, outside);
        const std::string planted = testing::read_file(outside);

        const fs::path folder = scratch / ("state-" + std::string(kind.name));
        fs::create_directories(folder);
        fs::create_symlink(outside, folder / kind.name);

        EXPECT_FALSE(kind.reads_it_back(folder));
        kind.keep_one(folder);
        EXPECT_EQ(testing::read_file(outside), planted);
    }
}

}  // namespace
}  // namespace corvane
