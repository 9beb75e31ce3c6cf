#pragma once

#include <QByteArray>

namespace corvane::shell {

// Chromium slows the timers of a page it does not show: to one wake-up a
// second, and to one a minute after five minutes hidden. The page's retry
// waits and list saves must keep their times in the tray, so the engine is
// started with that slowing turned off. `existing` is what the user or a
// test already gives the engine (QTWEBENGINE_CHROMIUM_FLAGS); their own
// disabled features are kept, as a second --disable-features would replace
// the first.
QByteArray chromium_flags_with_exact_timers(const QByteArray& existing);

// Sets QTWEBENGINE_CHROMIUM_FLAGS to the above; before the engine starts.
void keep_page_timers_exact();

}  // namespace corvane::shell
