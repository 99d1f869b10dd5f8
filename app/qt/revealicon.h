#pragma once
// The icon of the key box's reveal action: an eye, crossed out while the key
// is shown (the action then hides it). Drawn at run time in the text colour,
// so it follows the palette and stays sharp at every scale.

#include <QColor>
#include <QIcon>

namespace varnel::qt {

QIcon MakeRevealIcon(const QColor& ink, bool crossedOut);

}  // namespace varnel::qt
