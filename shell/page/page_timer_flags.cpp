#include "page/page_timer_flags.h"

#include <QList>

namespace corvane::shell {
namespace {

constexpr const char* kExactTimerSwitches[] = {
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
};
constexpr char kDisableFeatures[] = "--disable-features=";
// The once-a-minute limit after five minutes hidden is a feature of its own.
constexpr char kIntensiveThrottling[] = "IntensiveWakeUpThrottling";

}  // namespace

QByteArray chromium_flags_with_exact_timers(const QByteArray& existing) {
    QList<QByteArray> flags = existing.simplified().split(' ');
    flags.removeAll(QByteArray());
    bool features_given = false;
    for (QByteArray& flag : flags) {
        if (!flag.startsWith(kDisableFeatures)) continue;
        features_given = true;
        if (flag.size() > qsizetype(sizeof kDisableFeatures - 1)) flag += ',';
        flag += kIntensiveThrottling;
    }
    if (!features_given) flags.push_back(QByteArray(kDisableFeatures) + kIntensiveThrottling);
    for (const char* exact_timer_switch : kExactTimerSwitches) {
        if (!flags.contains(exact_timer_switch)) flags.push_back(exact_timer_switch);
    }
    return flags.join(' ');
}

void keep_page_timers_exact() {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromium_flags_with_exact_timers(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}

}  // namespace corvane::shell
