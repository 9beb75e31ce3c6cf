#include "window/window_placement.h"

#include <algorithm>

namespace corvane::shell {

WindowPlacement place_window(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame) {
    const QSize frame_size(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = (available.size() - frame_size).expandedTo({1, 1});
    const QSize inner = wanted.boundedTo(room);

    QRect outer({0, 0}, inner + frame_size);
    outer.moveCenter(available.center());
    // Never above or left of the free area, where the title bar is out of reach.
    outer.moveTopLeft({std::max(outer.left(), available.left()), std::max(outer.top(), available.top())});
    return {outer, inner, minimum.boundedTo(inner)};
}

}  // namespace corvane::shell
