/*
 * Tests a record of uploads kept as one JSON line each in a file of a state folder, together with
 * the content digest it uses to recognise a file. Entries are appended, read back newest first for
 * one account, and looked up by account, graph and content. Once the file outgrows a bound it is
 * rewritten with only the newest entries. Two tests fork a second process, one to show that its
 * writes are seen and one to kill it in the middle of writing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "files/content_digest.h"
#include "scratch_directory.h"
#include "state/kept_data.h"
#include "state/upload_history_store.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// The number settles the id, name, path, file id and digest, so two calls with the same arguments
// give equal entries and the same number stands for the same file. The digest is taken of the
// name, which is why digest_of("file-1.pdf") finds entry(1) below. All entries carry the same
// time, so the order of an answer can only come from the order of appending.
UploadRecordEntry entry(int number, std::string account = "u1", UploadOutcome outcome = UploadOutcome::Uploaded) {
    const std::string name = "file-" + std::to_string(number) + ".pdf";
    return UploadRecordEntry{.id = "id-" + std::to_string(number),
                             .at = "2026-12-17T10:00:00Z",
                             .account = std::move(account),
                             .name = name,
                             .path = "/home/a/" + name,
                             .from_archive = std::nullopt,
                             .graph_id = "g1",
                             .graph_name = "Research",
                             .content = digest_of(name),
                             .file_id = "f" + std::to_string(number),
                             .node_key = std::nullopt,
                             .outcome = outcome,
                             .message = std::nullopt};
}

std::vector<std::string> ids_of(const std::vector<UploadRecordEntry>& entries) {
    std::vector<std::string> ids;
    for (const UploadRecordEntry& found : entries) ids.push_back(found.id);
    return ids;
}

TEST(ContentDigest, IsTheSha256OfTheBytesAndTheirSize) {
    EXPECT_EQ(digest_of(""), (ContentDigest{"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0}));
    // The byte count is part of the digest, 3 here, and takes part in comparisons along with the
    // hash.
    EXPECT_EQ(digest_of("abc"), (ContentDigest{"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 3}));
}

TEST(UploadRecordStore, KeepsEntriesPrivatelyAndAnswersNewestFirstForTheirAccountOnly) {
    testing::ScratchDirectory scratch;
    // This folder does not exist yet, so the first append has to create it.
    const fs::path folder = scratch / "state";
    // Fills optional fields that entry() leaves empty, so that the comparison of whole entries
    // below also covers writing and reading them.
    UploadRecordEntry unpacked = entry(2);
    unpacked.from_archive = ArchiveEntry{"/home/a/photos.zip", "sub/file-2.pdf"};
    unpacked.node_key = "n2";
    ASSERT_TRUE(append_upload_record(folder, entry(1)));
    ASSERT_TRUE(append_upload_record(folder, unpacked));
    ASSERT_TRUE(append_upload_record(folder, entry(3, "u2")));

    EXPECT_EQ(read_upload_record(folder, "u1"), (std::vector{unpacked, entry(1)}));
    EXPECT_THAT(ids_of(read_upload_record(folder, "u2")), ElementsAre("id-3"));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "upload-history.jsonl").c_str(), &info), 0);
    // The mask strips the file type bits; what remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(UploadRecordStore, ATornLineIsSkippedAndTheNextEntryStartsOnALineOfItsOwn) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    ASSERT_TRUE(append_upload_record(folder, entry(1)));
    {
        // Plays a writer that died in the middle of a line: there is no closing brace and no line
        // break. The block closes the stream, so the bytes are in the file before it is read.
        std::ofstream torn(folder / "upload-history.jsonl", std::ios::app);
        torn << R"({"id":"id-9","at":"2026-12-17T10:00:00Z","account":"u1","na)";
    }
    EXPECT_THAT(ids_of(read_upload_record(folder, "u1")), ElementsAre("id-1"));

    // Appended directly behind the torn text, this entry would become part of one unreadable line
    // and be lost with it. The append therefore has to begin a new line first.
    ASSERT_TRUE(append_upload_record(folder, entry(2)));
    EXPECT_THAT(ids_of(read_upload_record(folder, "u1")), ElementsAre("id-2", "id-1"));
}

// A failure that the same file into the same graph follows was tried again.
TEST(UploadRecordStore, AFailureTriedAgainGivesWayToItsLaterOutcome) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    UploadRecordEntry other_graph = entry(1, "u1", UploadOutcome::Failed);
    other_graph.id = "other-graph";
    other_graph.graph_id = "g2";
    UploadRecordEntry retried = entry(1, "u1", UploadOutcome::Failed);
    retried.id = "retried";
    for (const UploadRecordEntry& each : {entry(1, "u1", UploadOutcome::Failed), other_graph, retried, entry(1),
                                          entry(2, "u1", UploadOutcome::Cancelled), entry(2)}) {
        ASSERT_TRUE(append_upload_record(folder, each));
    }
    // Both failures of file 1 into g1 give way to its later upload, while the one into g2 stays,
    // as nothing followed it there. A cancelled upload is not a failure and stays beside the later
    // success, hence id-2 twice. The order shows that id-1 is the success: the failure with that
    // id was appended before other-graph and would come after it here.
    EXPECT_THAT(ids_of(read_upload_record(folder, "u1")), ElementsAre("id-2", "id-2", "id-1", "other-graph"));
}

TEST(UploadRecordStore, FindsTheAccountsUploadOfTheSameContentIntoTheSameGraph) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    ASSERT_TRUE(append_upload_record(folder, entry(1)));
    ASSERT_TRUE(append_upload_record(folder, entry(2, "u1", UploadOutcome::Failed)));
    const ContentDigest first = *digest_of("file-1.pdf");

    EXPECT_EQ(find_uploaded_content(folder, "u1", "g1", first), entry(1));
    EXPECT_EQ(find_uploaded_content(folder, "u1", "g2", first), std::nullopt);
    EXPECT_EQ(find_uploaded_content(folder, "u2", "g1", first), std::nullopt);
    // The same hash with another size is no match, so both parts of the digest are compared.
    EXPECT_EQ(find_uploaded_content(folder, "u1", "g1", ContentDigest{first.sha256, first.size + 1}), std::nullopt);
    EXPECT_EQ(find_uploaded_content(folder, "u1", "g1", *digest_of("file-2.pdf")), std::nullopt)
        << "a failed upload did not put the content there";
}

// Another process of the app (the command line) writes the same record.
TEST(UploadRecordStore, SeesWhatAnotherProcessAppended) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    ASSERT_TRUE(append_upload_record(folder, entry(1)));
    // Reading once before the fork matters: an answer this process kept in memory would now lack
    // the entry the other one is about to add.
    ASSERT_THAT(ids_of(read_upload_record(folder, "u1")), ElementsAre("id-1"));

    const pid_t other = ::fork();
    ASSERT_NE(other, -1);
    // _Exit leaves without running destructors, so the child neither goes on with the test nor
    // tears down its copy of the scratch directory. Its exit code carries the result, and a wait
    // status of 0 means a normal exit with code 0.
    if (other == 0) std::_Exit(append_upload_record(folder, entry(2)) ? 0 : 1);
    int status = 0;
    ::waitpid(other, &status, 0);
    ASSERT_EQ(status, 0);

    EXPECT_THAT(ids_of(read_upload_record(folder, "u1")), ElementsAre("id-2", "id-1"));
    EXPECT_TRUE(find_uploaded_content(folder, "u1", "g1", *digest_of("file-2.pdf")));
}

// A bound of a few dozen entries behaves as the product's 10,000 do, in a
// fraction of the time.
constexpr UploadRecordBound kSmallBound{.keep = 40, .rewrite_above = 44};

TEST(UploadRecordStore, KeepsTheNewestEntriesOnceItOutgrowsItsBound) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    // 45 entries, one more than the bound of 44 allows, so the last append sets off the rewrite.
    // It keeps 40, which are id-44 down to id-5.
    const int total = static_cast<int>(kSmallBound.rewrite_above) + 1;
    for (int number = 0; number < total; ++number) ASSERT_TRUE(append_upload_record(folder, entry(number), {}, kSmallBound));

    const std::vector<UploadRecordEntry> kept = read_upload_record(folder, "u1");
    ASSERT_EQ(kept.size(), kSmallBound.keep);
    EXPECT_EQ(kept.front().id, "id-" + std::to_string(total - 1));
    EXPECT_EQ(kept.back().id, "id-" + std::to_string(total - static_cast<int>(kSmallBound.keep)));
    std::ifstream file(folder / "upload-history.jsonl");
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(file), {}, '\n'), static_cast<long>(kSmallBound.keep))
        << "the file itself was rewritten, not only the answer cut";
}

TEST(UploadRecordStore, AnswersAtMostItsLimitOfNewestEntries) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    for (int number = 0; number < 8; ++number) ASSERT_TRUE(append_upload_record(folder, entry(number)));
    ASSERT_TRUE(append_upload_record(folder, entry(8, "u2")));

    // The newest entry belongs to u2 and must not use up a place. If the limit were applied before
    // the account, only id-7 and id-6 would be left here.
    EXPECT_THAT(ids_of(read_upload_record(folder, "u1", 3)), ElementsAre("id-7", "id-6", "id-5"));
    EXPECT_THAT(ids_of(read_upload_record(folder, "u2", 3)), ElementsAre("id-8"));
}

std::uintmax_t record_size(const fs::path& folder) {
    std::error_code missing;
    // The overload with an error code does not throw when the file is missing, but what it returns
    // then is not a size. A missing file counts as 0, so the first round can wait for the file to
    // appear.
    const std::uintmax_t size = fs::file_size(folder / "upload-history.jsonl", missing);
    return missing ? 0 : size;
}

// A writer killed at any moment, appending or rewriting the record to its
// bound, leaves every entry it had finished readable.
TEST(UploadRecordStore, AWriterKilledAtAnyMomentLeavesEveryEarlierEntryReadable) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    // A fixed seed gives the same series of delays on every run, though not the same moments
    // within the writer.
    std::mt19937 random(26);
    int appended = 0;
    for (int round = 0; round < 40; ++round) {
        const int first = appended;
        const pid_t writer = ::fork();
        ASSERT_NE(writer, -1);
        if (writer == 0) {
            // The child never leaves this loop by itself; only the kill ends it. Its results are
            // ignored, as the parent judges by what is in the file.
            for (int number = first;; ++number) (void)append_upload_record(folder, entry(number), {}, kSmallBound);
        }
        // Killed once it is writing, however slowly it starts (under the
        // sanitizers a forked writer takes a while to get going).
        const std::uintmax_t size_before = record_size(folder);
        // Waits up to 1000 times 10 ms, or 10 s. Any change of size counts, as a rewrite can also
        // make the file smaller.
        for (int waited = 0; waited < 1000 && record_size(folder) == size_before; ++waited) ::usleep(10'000);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 5'000)(random));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        const std::vector<UploadRecordEntry> left = read_upload_record(folder, "u1");
        ASSERT_FALSE(left.empty()) << "round " << round;
        // Newest first and without gaps: nothing earlier than the last entry
        // that made it was lost.
        const int newest = std::stoi(left.front().id.substr(3));
        // The writer may die before it finishes a single entry, and then the newest is still the
        // last one of the round before, first - 1.
        ASSERT_GE(newest, first - 1) << "round " << round;
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(left[i].id, "id-" + std::to_string(newest - static_cast<int>(i))) << "round " << round;
        }
        // With id-10 as the newest there must be all 11 entries, and later at least 40. There can
        // be more, since the file may grow to 44 between rewrites.
        EXPECT_GE(left.size(), std::min<std::size_t>(kSmallBound.keep, static_cast<std::size_t>(newest + 1)));
        // The next writer goes on right after the last entry that survived, so a number lost with
        // a torn line is used again and the ids stay without gaps.
        appended = newest + 1;
    }
    // Without this the test could pass although no rewrite was ever under way.
    EXPECT_GT(appended, static_cast<int>(kSmallBound.rewrite_above)) << "the writers got past the bound";

    // The time handed over lies two minutes ahead, so that files left behind a moment ago already
    // count as abandoned.
    remove_abandoned_saves(folder, fs::file_time_type::clock::now() + std::chrono::minutes(2));
    for (const auto& found : fs::directory_iterator(folder)) {
        EXPECT_EQ(found.path().filename(), "upload-history.jsonl") << "a killed rewrite's temporary file stayed";
    }
}

TEST(UploadRecordStore, ForgettingKeptDataRemovesTheRecordAndAWriteAfterASignOutIsDropped) {
    testing::ScratchDirectory scratch;
    const fs::path folder = scratch.path();
    ASSERT_TRUE(append_upload_record(folder, entry(1)));
    ASSERT_TRUE(forget_kept_data(folder));
    EXPECT_THAT(read_upload_record(folder, "u1"), IsEmpty());
    EXPECT_FALSE(find_uploaded_content(folder, "u1", "g1", *digest_of("file-1.pdf")));

    // The callback is asked whether the write may still go ahead. Answering false drops the entry,
    // yet the call reports success, and the file that was just removed must not come back. The
    // empty callback passed in other tests holds nothing back.
    ASSERT_TRUE(append_upload_record(folder, entry(2), [] { return false; }));
    EXPECT_FALSE(fs::exists(folder / "upload-history.jsonl"));
}

}  // namespace
}  // namespace corvane
