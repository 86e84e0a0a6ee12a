// The occasion list's navigation over the OCCASION work area in its index
// order (user ID, then check date). Without a user filter the rows are the
// occasions of every user, free slots left out; with one, that user's.
#include <string>

#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "runtime/table/session.h"

namespace {

using table::WorkArea;

WorkArea* OccasionArea() { return tables::MainSession().Area("OCCASION"); }

// A free slot: its date is blank.
bool IsFree(WorkArea& area) {
  return area.GetDate("DATE").find_first_not_of(' ') == std::string::npos;
}

}  // namespace

void SCHEDULE::DBOccasiongotop() {
  WorkArea* area = OccasionArea();
  if (!area) return;
  if (!FilterOnUserID.isEmpty()) {
    area->Seek(tables::UserKey(FilterOnUserID));
    return;
  }
  for (area->GoTop(); !area->Eof() && IsFree(*area);) area->Skip(1);
}

void SCHEDULE::DBOccasiongobottom() {
  WorkArea* area = OccasionArea();
  if (!area) return;
  if (FilterOnUserID.isEmpty()) {
    area->GoBottom();
    return;
  }
  const std::string user = tables::UserKey(FilterOnUserID);
  area->Seek(user);
  while (!area->Eof() && area->GetText("USERID") == user) {
    area->Skip(1);
    if (area->Eof() || area->GetText("USERID") != user) {
      area->Skip(-1);
      break;
    }
  }
}

int64_t SCHEDULE::DBOccasionSkipper(int64_t nToSkip) {
  WorkArea* area = OccasionArea();
  if (!area) return 0;
  const bool filtered = !FilterOnUserID.isEmpty();
  const std::string user = tables::UserKey(FilterOnUserID);
  const auto listed = [&] { return filtered ? area->GetText("USERID") == user : !IsFree(*area); };
  if (!area->Eof() && !listed()) DBOccasiongotop();
  if (area->Eof() || nToSkip == 0) return 0;
  int64_t moved = 0;
  if (nToSkip > 0) {
    while (moved < nToSkip && !area->Eof()) {
      area->Skip(1);
      if (area->Eof() || !listed()) {
        area->Skip(-1);
        break;
      }
      ++moved;
    }
    return moved;
  }
  while (moved > nToSkip) {
    area->Skip(-1);
    if (area->Bof()) break;  // still on the first record: no row moved
    if (!listed()) {
      area->Skip(1);
      break;
    }
    --moved;
  }
  return moved;
}

std::pair<uint32_t, uint32_t> SCHEDULE::NumberOccasion() {
  WorkArea* area = OccasionArea();
  if (!area) return {0, 0};
  const uint32_t noted = area->RecNo();
  std::pair<uint32_t, uint32_t> positions{0, 0};
  DBOccasiongotop();
  if (!area->Eof()) {
    positions.first = area->KeyNo();
    DBOccasiongobottom();
    positions.second = area->KeyNo();
  }
  area->GoTo(noted);
  return positions;
}
