/*
 * Sends the application a QFileOpenEvent, as macOS does for a file opened with an app, and checks
 * that FileOpenEvents emits one URL that decodes to the same path.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QUrl>

#include "app/opened_files.h"
#include "desktop/file_open_events.h"
#include "local_paths.h"

namespace corvane::shell {
namespace {

TEST(FileOpenEvents, AFileOpenedWithTheAppReachesTheCoreAsItsUrl) {
    FileOpenEvents events;
    qApp->installEventFilter(&events);
    QSignalSpy opened(&events, &FileOpenEvents::opened);

    QFileOpenEvent event(QUrl::fromLocalFile("/Users/u/Prüfung #1.pdf"));
    QApplication::sendEvent(qApp, &event);
    // The filter sits on the shared application object, so it comes off before an ASSERT can end
    // the test early.
    qApp->removeEventFilter(&events);

    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(testing::text_of(local_path_from_url(opened.at(0).at(0).value<std::string>())), "/Users/u/Prüfung #1.pdf");
}

}  // namespace
}  // namespace corvane::shell
