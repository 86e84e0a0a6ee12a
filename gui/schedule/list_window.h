// A tool's list window: a browse over one work area of the main session,
// with the buttons "Add", "Edit", "Delete" and "Close" under it. The window
// keeps its own row in the shared work area: it notes the row when it loses
// the focus; when it gets the focus back it selects the work area again,
// returns to that row (to the first row when the pointer is at end of file)
// and reloads the browse, so that changes made elsewhere show.
//
// Thread safety: event-loop thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/schedule/day_window.h"
#include "runtime/ui/browse.h"

class SCHEDULE;

class ListWindow : public ApptWindow {
 public:
  struct Setup {
    std::string alias;  // the work area listed
    rt::BrowseNavigator navigator;
    std::vector<rt::BrowseColumn> columns;
    QSize browse_size;                      // the browse stands at {1, 50}
    std::function<void(ListWindow*)> add;   // "Add"
    std::function<void(ListWindow*)> edit;  // "Edit", on the chosen row
    std::function<void()> remove;           // "Delete", on the chosen row
    std::function<void()> closed;           // "Close" or the close box
  };

  // A window owned by the main window `main`, listed in the task list.
  ListWindow(SCHEDULE* main, QPoint pos, QSize size, const QString& title, Setup setup);

  rt::Browse* browse() const { return browse_; }

 private:
  void BuildButtons();
  void GetFocus();
  void Close();
  // Puts the record pointer on the browse's row; false when there is none.
  bool ToCurrentRow();
  // The record of the browse's row: what the window showed last, even when
  // another window has moved the shared pointer since.
  uint32_t RowRecNo() const;

  SCHEDULE* main_;
  Setup setup_;
  rt::Browse* browse_ = nullptr;
  uint32_t remembered_ = 0;
};
