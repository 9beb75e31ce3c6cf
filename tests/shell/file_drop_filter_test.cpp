#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include "desktop/file_drop_filter.h"

namespace corvane::shell {
namespace {

// Stands in for the web view: records the drag events that reach it.
class DropTarget final : public QWidget {
public:
    // Qt offers a drag's entry to widgets that accept drops, so without this neither the filter
    // nor the view would get one.
    DropTarget() { setAcceptDrops(true); }
    std::vector<QEvent::Type> seen;

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::DragLeave:
            case QEvent::Drop:
                seen.push_back(event->type());
                break;
            default:
                break;
        }
        return QWidget::event(event);
    }
};

class FileDropFilterTest : public ::testing::Test {
protected:
    FileDropFilterTest() { filter.watch(&target); }

    // Returns whether the entry was accepted, by filter or view. The offered actions are those the
    // drag's source allows.
    bool enter(const QMimeData& data, QWidget* receiver = nullptr, Qt::DropActions offered = Qt::CopyAction) {
        QDragEnterEvent event({10, 10}, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver ? receiver : &target, &event);
        return event.isAccepted();
    }
    // Qt sends moves, leaves and drops to the widget that accepted the entry, so enter has to come
    // first.
    void move(const QMimeData& data) {
        QDragMoveEvent event({12, 12}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }
    void leave() {
        QDragLeaveEvent event;
        QApplication::sendEvent(&target, &event);
    }
    // Returns the action the event ends with, which is what the drag's source would be told; it
    // does not say whether the drop was accepted.
    Qt::DropAction drop(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction) {
        QDropEvent event(QPointF(12, 12), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
        return event.dropAction();
    }

    // The events hold a bare pointer to the data, so the caller must keep the returned object
    // alive while it sends them.
    static std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }

    // The order matters: the spies connect to filter in their initialisers, so filter has to be
    // constructed before them.
    DropTarget target;
    FileDropFilter filter;
    QSignalSpy entered{&filter, &FileDropFilter::dragEntered};
    QSignalSpy moved{&filter, &FileDropFilter::dragMoved};
    QSignalSpy left{&filter, &FileDropFilter::dragLeft};
    QSignalSpy dropped{&filter, &FileDropFilter::dropped};
};

TEST_F(FileDropFilterTest, AFileDropIsReportedWithItsLocalPathsAndNeverReachesTheView) {
    // The https address is missing from the expected list, while the space, the "#" and the "ü" of
    // the local names come back decoded.
    const auto data = urls({QUrl::fromLocalFile("/home/u/report.pdf"), QUrl::fromLocalFile("/home/u/photos dir"),
                            QUrl("https://example.com/a.pdf"), QUrl::fromLocalFile("/tmp/ü #1.zip")});
    EXPECT_TRUE(enter(*data));
    move(*data);
    move(*data);
    drop(*data);

    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(left.count(), 0);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toStringList(),
              QStringList({"/home/u/report.pdf", "/home/u/photos dir", "/tmp/ü #1.zip"}));
    EXPECT_THAT(target.seen, ::testing::IsEmpty());
}

TEST_F(FileDropFilterTest, WidgetsAddedInsideTheViewLaterAreWatchedToo) {
    // The child gets its parent after the fixture has called watch, so the filter must pick it up
    // by itself. Being a child, it is deleted by target.
    auto* surface = new DropTarget;
    surface->setParent(&target);
    EXPECT_TRUE(enter(*urls({QUrl::fromLocalFile("/home/u/report.pdf")}), surface));
    EXPECT_EQ(entered.count(), 1);
    EXPECT_THAT(surface->seen, ::testing::IsEmpty());
}

// A file manager that offers a move (the default for a drag on one disk)
// would delete the originals if the drop were taken as one.
TEST_F(FileDropFilterTest, DropsAreTakenAsCopiesNeverAsMoves) {
    const auto data = urls({QUrl::fromLocalFile("/home/u/report.pdf")});
    const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
    EXPECT_TRUE(enter(*data, nullptr, offered));
    EXPECT_EQ(drop(*data, offered), Qt::CopyAction);
    EXPECT_EQ(dropped.count(), 1);
}

TEST_F(FileDropFilterTest, FilesThatCanOnlyMoveAreRefusedByPageAndViewAlike) {
    // With a move as the one offer there is no copy to fall back on. The filter must still swallow
    // the event, or the view could take the files itself.
    const auto data = urls({QUrl::fromLocalFile("/home/u/report.pdf")});
    EXPECT_FALSE(enter(*data, nullptr, Qt::MoveAction));
    EXPECT_EQ(entered.count(), 0);
    EXPECT_THAT(target.seen, ::testing::IsEmpty());
}

TEST_F(FileDropFilterTest, LeavingEndsTheDragWithoutADrop) {
    const auto data = urls({QUrl::fromLocalFile("/home/u/report.pdf")});
    enter(*data);
    // The leave must be swallowed as well, since the view never saw the entry that it would end.
    leave();
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_THAT(target.seen, ::testing::IsEmpty());
}

TEST_F(FileDropFilterTest, DragsWithoutLocalFilesAreLeftToTheView) {
    auto text = std::make_unique<QMimeData>();
    text->setText("selected words");
    // Files a file manager names by a network address are no local files
    // either: the page, not the shell, tells the user what it can take.
    const std::unique_ptr<QMimeData> cases[] = {std::move(text), urls({QUrl("https://example.com/page")}),
                                                urls({QUrl("smb://nas/share/report.pdf")}),
                                                urls({QUrl("mtp://phone/Internal%20storage/a.jpg")})};
    for (const auto& data : cases) {
        // The view and the spies live through all four cases: its record is cleared for each,
        // while the signal counts add up and are checked once after the loop.
        target.seen.clear();
        enter(*data);
        move(*data);
        // The view takes the drag up from its entry; what follows goes to
        // whichever widget accepted it.
        EXPECT_THAT(target.seen, ::testing::Contains(QEvent::DragEnter));
    }
    EXPECT_EQ(entered.count() + moved.count() + left.count() + dropped.count(), 0);
}

}  // namespace
}  // namespace corvane::shell
