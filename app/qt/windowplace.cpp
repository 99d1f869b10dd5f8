#include "qt/windowplace.h"

#include <algorithm>

namespace varnel::qt {
namespace {

// The start of a length centred on an extent, or the extent's start if it is longer.
int Centred(int start, int extent, int length) { return start + std::max(0, (extent - length) / 2); }

}  // namespace

QPoint OpeningPlace(QSize frame, QRect available) {
    return {Centred(available.left(), available.width(), frame.width()),
            Centred(available.top(), available.height(), frame.height())};
}

}  // namespace varnel::qt
