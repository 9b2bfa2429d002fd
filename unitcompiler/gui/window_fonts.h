// The faces of the desktop program's windows. The windows were laid out for a
// proportional Japanese gothic face at 12 pixels; where that face is missing, the
// closest proportional gothic faces follow (IPAPGothic on Linux), so Japanese
// never renders as boxes and the texts keep the width they were laid out for.
#pragma once

#include <QFont>

namespace yarel::gui {

// The windows' face at `pixelSize` pixels.
QFont WindowFont(int pixelSize = 12);

// The monospace face of the progress text, 19 pixels.
QFont ProgressFont();

}  // namespace yarel::gui
