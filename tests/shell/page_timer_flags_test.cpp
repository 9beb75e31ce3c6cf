/*
 * Checks how chromium_flags_with_exact_timers merges the timer switches into a flag string that
 * may already hold some. Each case pairs a given string with the exact bytes expected, so the
 * order of the switches and the single spaces between them are held fixed too.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "page/page_timer_flags.h"

namespace corvane::shell {
namespace {

constexpr char kTimerSwitches[] =
    "--disable-background-timer-throttling --disable-renderer-backgrounding --disable-backgrounding-occluded-windows";

TEST(PageTimerFlags, TurnsOffTheSlowingOfHiddenPagesKeepingWhatWasGiven) {
    struct Case {
        const char* name;
        QByteArray existing;
        QByteArray expected;
    };
    const QByteArray switches(kTimerSwitches);
    // Given switches keep their place at the front, the one --disable-features list gains its
    // entry, and the switches of kTimerSwitches not yet present follow. In the last case
    // --disable-renderer-backgrounding is already there, so just the other two are added.
    const Case cases[] = {
        {"nothing given", "", "--disable-features=IntensiveWakeUpThrottling " + switches},
        {"other switches kept, spaces tidied", "  --disable-gpu   --lang=de ",
         "--disable-gpu --lang=de --disable-features=IntensiveWakeUpThrottling " + switches},
        {"the user's disabled features kept in the one list", "--disable-features=Translate,MediaRouter",
         "--disable-features=Translate,MediaRouter,IntensiveWakeUpThrottling " + switches},
        {"an empty list", "--disable-features=", "--disable-features=IntensiveWakeUpThrottling " + switches},
        {"a switch already given is not repeated", "--disable-renderer-backgrounding",
         "--disable-renderer-backgrounding --disable-features=IntensiveWakeUpThrottling "
         "--disable-background-timer-throttling --disable-backgrounding-occluded-windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chromium_flags_with_exact_timers(c.existing), c.expected);
    }
}

}  // namespace
}  // namespace corvane::shell
