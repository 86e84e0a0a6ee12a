// Navigators and columns over a work area, kept apart from the widget so
// that code using only custom navigators does not pull in the engine.
#include "runtime/table/work_area.h"
#include "runtime/ui/browse.h"

namespace rt {

BrowseNavigator BrowseNavigator::AllRecords(table::WorkArea* area) {
  BrowseNavigator nav;
  nav.go_top = [area] { area->GoTop(); };
  nav.skip = [area](int64_t n) -> int64_t {
    int64_t moved = 0;
    int64_t step = n > 0 ? 1 : -1;
    while (moved != n) {
      uint32_t before = area->RecNo();
      area->Skip(step);
      if (area->Eof()) {
        area->GoTo(before);
        break;
      }
      if (area->Bof() || area->RecNo() == before) break;
      moved += step;
    }
    return moved;
  };
  nav.at_end = [area] { return area->Eof(); };
  nav.recno = [area] { return area->RecNo(); };
  nav.go_to = [area](uint32_t recno) { area->GoTo(recno); };
  return nav;
}

BrowseColumn BrowseColumn::Field(table::WorkArea* area, const QString& heading, const char* field) {
  int index = area->FieldIndex(field);
  int width = index >= 0 ? area->fields()[index].len : 10;
  return BrowseColumn{heading, width, [area, index] {
                        return index >= 0 ? QString::fromLatin1(area->GetText(index)) : QString();
                      }};
}

}  // namespace rt
