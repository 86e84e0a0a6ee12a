/*
 * Builds a Helvetica font at the given size and weight, falling back to any sans-serif face.
 */
#include "gui/schedule/fonts.h"

QFont HelvFont(int points, bool bold) {
  QFont font("Helvetica", points, bold ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}
