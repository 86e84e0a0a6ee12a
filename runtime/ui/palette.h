// The standard 16-colour palette, addressed by index (white 0, black 1,
// blue 2, red 3, pink 4, green 5, cyan 6, yellow 7, dark gray 8, dark blue 9,
// dark red 10, dark pink 11, dark green 12, dark cyan 13, brown 14, pale
// gray 15), and the table of colour names the user chooses text colours from.
//
// Thread safety: any thread (constant data).
#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace rt {

inline constexpr int kPaletteSize = 16;

// The colour of palette entry `index`; black for an index outside 0..15.
QColor PaletteColor(int index);

struct ColourName {
  QString name;
  int index;
};
// "BLACK" 1, "WHITE" 0, "GREEN" 5, ... "PALEGRAY" 15, in the order offered.
const std::vector<ColourName>& ColourTable();
// The palette index of a colour name of the table (exact, upper case); -1
// when the name is not in it.
int ColourIndex(const QString& name);

}  // namespace rt
