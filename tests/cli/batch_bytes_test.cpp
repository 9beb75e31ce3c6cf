#include <gtest/gtest.h>

#include "batch_bytes.h"

namespace corvane::cli {
namespace {

TEST(BatchBytes, FilesThatLeaveUnsentLeaveTheWholeAndAResentFileCountsAgainOnTheLine) {
    BatchBytes bytes({1000, 2000, 4000});
    EXPECT_EQ(bytes.total(), 7000u);
    bytes.sending(600);
    bytes.attempt_ended();  // failed for a while; waits for another attempt
    EXPECT_EQ(bytes.sent(), 0u);
    bytes.sending(1000);
    bytes.file_sent(0);
    EXPECT_EQ(bytes.moved(), 1600u);
    bytes.file_left(1);  // already sent before
    EXPECT_EQ(bytes.total(), 5000u);
    bytes.sending(3000);
    bytes.sending(1000);  // the core's own retry starts the request again
    EXPECT_EQ(bytes.sent(), 2000u);
    EXPECT_EQ(bytes.remaining(), 3000u);
    EXPECT_EQ(bytes.moved(), 5600u);
}

TEST(BatchBytes, TheWholeIsKnownOnceEveryFileIsSentOrGone) {
    BatchBytes bytes({1000, std::nullopt, 500});
    EXPECT_EQ(bytes.total(), std::nullopt);
    EXPECT_EQ(bytes.remaining(), std::nullopt);
    bytes.sending(1000);
    bytes.file_sent(0);
    bytes.sending(300);
    bytes.file_sent(1);
    EXPECT_EQ(bytes.total(), 1800u);
    EXPECT_EQ(bytes.sent(), 1300u);
    bytes.file_left(2);
    EXPECT_EQ(bytes.total(), 1300u);
}

}  // namespace
}  // namespace corvane::cli
