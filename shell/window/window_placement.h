#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace corvane::shell {

struct WindowPlacement {
    QRect frame;    // where the window's outer frame goes
    QSize inner;    // the content area's size
    QSize minimum;  // the smallest content area the user may make
};

// Places a window whose content area wants `wanted` (and at least `minimum`)
// on a screen whose free area is `available`, given the frame the window
// manager draws around the content. On a screen too small for it the window
// shrinks to fit, its minimum giving way too, so that the title bar is never
// off screen; otherwise it keeps its size. Either way it is centred.
WindowPlacement place_window(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame);

}  // namespace corvane::shell
