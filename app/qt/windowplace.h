#pragma once
// Where the main window opens.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace varnel::qt {

// The top left corner of a window frame of that size: centred on the
// screen's available area (the screen without its panels), and inside it.
// A frame larger than the area is kept at its left or top edge, so that the
// title bar and the key box stay on the screen and the window can be moved.
QPoint OpeningPlace(QSize frame, QRect available);

}  // namespace varnel::qt
