/*
 * Checks the words and the single line that report upload progress: byte counts, time left and
 * speed as text, the speed measurement itself, and the fitting of it all into a terminal width.
 * Moments are passed in as computed clock points, so nothing here sleeps.
 */
#include <gtest/gtest.h>

#include "progress_line.h"
#include "transfer_rate.h"

namespace corvane::cli {
namespace {

TEST(ProgressWords, BytesAndTimeLeftReadAsTheWindowsDo) {
    // At one decimal 999'960 bytes would round to 1000.0 KB, so the expected text moves up to 1.0
    // MB.
    const std::pair<std::uint64_t, const char*> bytes[] = {
        {0, "0 B"}, {999, "999 B"}, {1000, "1.0 KB"}, {18'240'000, "18.2 MB"}, {999'960, "1.0 MB"},
        {64'000'000'000, "64.0 GB"},
    };
    for (const auto& [count, text] : bytes) EXPECT_EQ(byte_text(count), text) << count;

    // Seconds go to the nearest 5, with 5 as the least: 57 gives 55, while 58 gives 60 and so
    // reads as 1 min.
    const std::pair<double, const char*> times[] = {
        {0.4, "about 5 s left"}, {12, "about 10 s left"}, {57, "about 55 s left"}, {58, "about 1 min left"},
        {250, "about 4 min left"}, {600, "about 10 min left"}, {3000, "about 50 min left"},
        {5400, "about 2 h left"},
    };
    for (const auto& [seconds, text] : times) EXPECT_EQ(time_left_text(seconds), text) << seconds;
    EXPECT_EQ(time_left_text(-1), std::nullopt);

    EXPECT_EQ(speed_and_time_left(std::nullopt, true, 1000), "");
    EXPECT_EQ(speed_and_time_left(2'100'000, false, 500'000'000), " · 2.1 MB/s");
    // 500'000'000 / 2'100'000 is about 238 s, or 3.97 min, which reads as 4 min.
    EXPECT_EQ(speed_and_time_left(2'100'000, true, 500'000'000), " · 2.1 MB/s · about 4 min left");
    EXPECT_EQ(speed_and_time_left(2'100'000, true, std::nullopt), " · 2.1 MB/s");
}

TEST(ProgressWords, TheSpeedIsTheLastSecondsAndGoesWhenNothingMoves) {
    using namespace std::chrono_literals;
    TransferRate rate;
    const auto start = TransferRate::Clock::time_point{} + 1h;
    rate.record(0, start);
    rate.record(500'000, start + 500ms);
    EXPECT_EQ(rate.bytes_per_second(start + 500ms), std::nullopt);  // under a second of data
    rate.record(2'000'000, start + 2s);
    EXPECT_DOUBLE_EQ(*rate.bytes_per_second(start + 2s), 1'000'000.0);
    EXPECT_FALSE(rate.is_steady(start + 2s));
    EXPECT_TRUE(rate.is_steady(start + 6s));
    EXPECT_EQ(rate.bytes_per_second(start + 5s), std::nullopt);  // still for 3 s
}

TEST(ProgressLine, FitsTheTerminalByShorteningTheNameFirst) {
    // The bar and the percentage come from the file (400 of 1000 fills 8 of 20 cells), the byte
    // counts from the batch.
    const ProgressView view{.file_name = "a-rather-long-name-of-a-quarterly-report.pdf",
                            .file_sent = 400,
                            .file_total = 1000,
                            .batch_sent = 18'240'000,
                            .batch_total = 64'000'000,
                            .speed_and_time_left = " · 2.1 MB/s"};
    EXPECT_EQ(progress_line(view, 200),
              "a-rather-long-name-of-a-quarterly-report.pdf [########------------]  40% 18.2 MB of 64.0 MB · 2.1 MB/s");
    // Everything after the name takes 58 columns, which leaves 12 of the 70: eleven characters and
    // the ellipsis.
    EXPECT_EQ(progress_line(view, 70), "a-rather-lo… [########------------]  40% 18.2 MB of 64.0 MB · 2.1 MB/s");
    // The name stops shrinking at 8 columns; the line is then cut at column 30, inside the bar.
    EXPECT_EQ(progress_line(view, 30), "a-rathe… [########------------");

    ProgressView unknown = view;
    unknown.batch_total = std::nullopt;
    unknown.speed_and_time_left.clear();
    EXPECT_EQ(progress_line(unknown, 200),
              "a-rather-long-name-of-a-quarterly-report.pdf [########------------]  40% 18.2 MB sent");
}

}  // namespace
}  // namespace corvane::cli
