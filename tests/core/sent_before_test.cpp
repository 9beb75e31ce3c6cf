// A watched folder looked through at start hands over only what the record
// does not say was sent; an archive is recorded by its files, each of which
// must have been sent for the archive to be passed over.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sent_before.h"
#include "files/settling_files.h"
#include "scratch_directory.h"
#include "state/upload_history_store.h"
#include "time/unix_time.h"
#include "zip_builder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The graph the archive is asked about. Recorded entries default to it, so a case names a graph
// only where it must differ.
constexpr std::string_view kGraph = "g-scans";
// Long before the archive was written in any case below.
constexpr std::string_view kLongAgo = "2020-01-01T00:00:00Z";

// One upload in short form. The defaults describe a successful upload into kGraph at the present
// time, so {"scans/a.pdf"} is enough; a case that changes a later field must spell out those
// before it.
struct RecordedEntry {
    std::string entry_name;
    UploadOutcome outcome = UploadOutcome::Uploaded;
    std::string graph_id = std::string(kGraph);
    // Evaluated when kArchiveCases is initialised, before a fixture writes its archive. It still
    // counts as later than the archive because the constructor sets the archive's time back by an
    // hour.
    std::string at = utc_time_now();
};

// The text in what also becomes the test's name, so two cases must still differ once spaces and
// commas are taken out.
struct ArchiveCase {
    const char* what;
    std::vector<RecordedEntry> recorded;
    bool sent_before;
};

// The archive holds two documents, a program (a type never sent), a support
// file and a folder: only the documents are ever uploaded from it.
class SentBeforeArchive : public ::testing::TestWithParam<ArchiveCase> {
protected:
    SentBeforeArchive() {
        fs::create_directories(fs::path(archive).parent_path());
        fs::create_directories(record_folder);
        // The "both sent" case records only a.pdf and b.pdf and expects true, so the other three
        // entries must not count as unsent, even though the one under __MACOSX also ends in .pdf.
        testing::write_file(archive, testing::build_zip({{.name = "scans/a.pdf", .data = "first page"},
                                                         {.name = "scans/b.pdf", .data = "second page"},
                                                         {.name = "setup.exe", .data = "MZ"},
                                                         {.name = "__MACOSX/._a.pdf", .data = "fork"},
                                                         {.name = "empty/", .data = ""}}));
        // Written an hour ago, so that "now" in the record is after it.
        fs::last_write_time(archive, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    // Appends to the record as an upload from the archive would. A failed ASSERT_TRUE leaves only
    // this helper: the test is marked failed, but its caller carries on.
    void record(const RecordedEntry& recorded) {
        ASSERT_TRUE(append_upload_record(record_folder, UploadRecordEntry{
                                                            .id = recorded.entry_name,
                                                            .at = recorded.at,
                                                            .account = "ann",
                                                            .name = fs::path(recorded.entry_name).filename().string(),
                                                            .path = "/tmp/unpacked/" + recorded.entry_name,
                                                            .from_archive = ArchiveEntry{archive, recorded.entry_name},
                                                            .graph_id = recorded.graph_id,
                                                            .graph_name = recorded.graph_id,
                                                            .content = std::nullopt,
                                                            .file_id = std::nullopt,
                                                            .node_key = std::nullopt,
                                                            .outcome = recorded.outcome,
                                                            .message = std::nullopt,
                                                        }));
    }

    // Uses EXPECT_TRUE because the ASSERT macros need a function returning void. A missing stamp
    // therefore fails the test and also answers false, without dereferencing the empty optional.
    bool archive_sent_before() const {
        const std::optional<FileStamp> stamp = regular_file_stamp(archive);
        EXPECT_TRUE(stamp);
        return stamp && sent_before(record_folder, "ann", archive, std::string(kGraph), *stamp);
    }

    // Must stay above the two paths: members are initialised in the order declared, and both paths
    // are built from this directory.
    testing::ScratchDirectory scratch;
    const std::string archive = (fs::path(scratch.path()) / "inbox" / "scans.zip").string();
    const fs::path record_folder = fs::path(scratch.path()) / "state";
};

TEST_P(SentBeforeArchive, OnlyWhenEveryDocumentInItWasSentIntoTheGraphSinceItChanged) {
    for (const RecordedEntry& recorded : GetParam().recorded) record(recorded);
    EXPECT_EQ(archive_sent_before(), GetParam().sent_before);
}

// Most cases change one thing from "both sent". Skipped counts as sent, while Failed and Cancelled
// do not. In the last case the records date from 2020 and the archive changed an hour ago, so they
// tell nothing about its present contents.
const ArchiveCase kArchiveCases[] = {
    {"nothing recorded", {}, false},
    {"one document of two sent", {{"scans/a.pdf"}}, false},
    {"both sent", {{"scans/a.pdf"}, {"scans/b.pdf"}}, true},
    {"one sent, the other found already there", {{"scans/a.pdf"}, {"scans/b.pdf", UploadOutcome::Skipped}}, true},
    {"the other failed", {{"scans/a.pdf"}, {"scans/b.pdf", UploadOutcome::Failed}}, false},
    {"the other cancelled", {{"scans/a.pdf"}, {"scans/b.pdf", UploadOutcome::Cancelled}}, false},
    {"the other sent into another graph", {{"scans/a.pdf"}, {"scans/b.pdf", UploadOutcome::Uploaded, "g-other"}}, false},
    {"both sent before the archive last changed",
     {{"scans/a.pdf", UploadOutcome::Uploaded, std::string(kGraph), std::string(kLongAgo)},
      {"scans/b.pdf", UploadOutcome::Uploaded, std::string(kGraph), std::string(kLongAgo)}},
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SentBeforeArchive, ::testing::ValuesIn(kArchiveCases),
                         [](const ::testing::TestParamInfo<ArchiveCase>& info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.what)) {
                                 // GoogleTest allows no spaces or punctuation in a test name, so
                                 // "both sent" becomes "bothsent". The cast is needed because
                                 // isalnum is undefined for negative char values.
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

TEST(SentBefore, AnArchiveThatCannotBeReadIsHandedOverForItsUploadToSayWhy) {
    testing::ScratchDirectory scratch;
    const std::string archive = (fs::path(scratch.path()) / "broken.zip").string();
    testing::write_file(archive, "not an archive at all");
    const std::optional<FileStamp> stamp = regular_file_stamp(archive);
    ASSERT_TRUE(stamp);
    // An unreadable archive yields no documents, and "all of them were sent" would hold trivially
    // for none. The expected false rules that reading out.
    EXPECT_FALSE(sent_before(scratch.path(), "ann", archive, "g", *stamp));
}

}  // namespace
}  // namespace corvane
