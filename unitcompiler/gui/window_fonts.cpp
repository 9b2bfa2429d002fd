// Font families in order of preference, named face first.
#include "window_fonts.h"

#include <QStringList>

namespace yarel::gui {

// Builds the windows' proportional font and the progress text's monospace font from ordered family
// lists, so Qt takes the first installed family and uses the style hint only when none is.
QFont WindowFont(int pixelSize) {
  QFont font;
  // The first two entries name one face, in Japanese and in English.
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                    QStringLiteral("TakaoPGothic")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

QFont ProgressFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(19);
  return font;
}

}  // namespace yarel::gui
