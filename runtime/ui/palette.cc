/*
 * Keeps the 16 palette colours and the user-facing name table as function-local statics built on
 * first use, and finds a name's index by a linear scan of that table. The table names 15 of the 16
 * entries: index 11 has no name.
 */
#include "runtime/ui/palette.h"

namespace rt {

QColor PaletteColor(int index) {
  static const QColor colours[kPaletteSize] = {
      QColor(255, 255, 255), QColor(0, 0, 0),     QColor(0, 0, 255),   QColor(255, 0, 0),
      QColor(255, 0, 255),   QColor(0, 255, 0),   QColor(0, 255, 255), QColor(255, 255, 0),
      QColor(128, 128, 128), QColor(0, 0, 128),   QColor(128, 0, 0),   QColor(128, 0, 128),
      QColor(0, 128, 0),     QColor(0, 128, 128), QColor(128, 128, 0), QColor(192, 192, 192),
  };
  // An index outside 0..15 falls back to entry 1, so a bad index gives black rather than reading
  // past the array.
  return index >= 0 && index < kPaletteSize ? colours[index] : colours[1];
}

const std::vector<ColourName>& ColourTable() {
  static const std::vector<ColourName> table = {
      {"BLACK", 1},    {"WHITE", 0},  {"GREEN", 5},    {"RED", 3},        {"BLUE", 2},
      {"YELLOW", 7},   {"CYAN", 6},   {"PINK", 4},     {"DARKGREEN", 12}, {"DARKRED", 10},
      {"DARKBLUE", 9}, {"BROWN", 14}, {"DARKGRAY", 8}, {"DARKCYAN", 13},  {"PALEGRAY", 15},
  };
  return table;
}

int ColourIndex(const QString& name) {
  for (const ColourName& colour : ColourTable()) {
    // The comparison is exact and case-sensitive, so "black" gives -1.
    if (colour.name == name) return colour.index;
  }
  return -1;
}

}  // namespace rt
