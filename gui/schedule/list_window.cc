/*
 * Implements the list window. The constructor places a browse over the setup's navigator and
 * columns, adds four buttons, and wires the focus and close actions. On focus loss the window
 * notes the record of its browse row. On focus gain it reselects its alias, goes back to that
 * record (or to the top when that leaves the pointer at end of file) and refreshes. Edit and
 * Delete first move the shared pointer to the browse's current row, and they act only when such a
 * row exists.
 */
#include "gui/schedule/list_window.h"

#include "gui/schedule/schedule.h"
#include "gui/schedule/tables.h"
#include "gui/schedule/tool_controls.h"
#include "runtime/table/session.h"
#include "runtime/ui/geometry.h"

namespace {

// Looked up at each use: the tables close at the program's end while
// windows may still exist.
table::WorkArea* Select(const std::string& alias) { return tables::MainSession().Select(alias); }

}  // namespace

ListWindow::ListWindow(SCHEDULE* main, QPoint pos, QSize size, const QString& title, Setup setup)
    : ApptWindow(main, *main, pos, size, title, true), main_(main), setup_(std::move(setup)) {
  browse_ = new rt::Browse(this, setup_.navigator, setup_.columns);
  rt::SetGeometry(browse_, {1, 50}, setup_.browse_size);
  BuildButtons();
  // Seeded from the pointer at construction, so a focus gain before any focus loss returns to
  // where the caller left the work area.
  remembered_ = setup_.navigator.recno();
  on_focus_out = [this] { remembered_ = RowRecNo(); };
  on_focus_in = [this] { GetFocus(); };
  on_close = [this] { Close(); };
}

void ListWindow::BuildButtons() {
  const QSize size(60, 25);
  tools::AddButton(this, "Add", {5, 5}, size, [this] { setup_.add(this); });
  tools::AddButton(this, "Edit", {70, 5}, size, [this] {
    if (ToCurrentRow()) setup_.edit(this);
  });
  tools::AddButton(this, "Delete", {135, 5}, size, [this] {
    if (ToCurrentRow()) setup_.remove();
    // Runs whether or not a row was removed, so the browse always reloads after the button.
    browse_->Refresh();
  });
  tools::AddButton(this, "Close", {200, 5}, size, [this] { Close(); });
}

void ListWindow::GetFocus() {
  if (!Select(setup_.alias)) return;
  setup_.navigator.go_to(remembered_);
  if (setup_.navigator.at_end()) setup_.navigator.go_top();
  browse_->Refresh();
}

void ListWindow::Close() {
  // The tool's closed action runs before the window is destroyed, while its members are still
  // valid.
  if (setup_.closed) setup_.closed();
  Destroy();
  main_->activateWindow();
}

bool ListWindow::ToCurrentRow() {
  if (!Select(setup_.alias) || browse_->RowCount() == 0) return false;
  setup_.navigator.go_to(browse_->CurrentRecNo());
  return !setup_.navigator.at_end();
}

uint32_t ListWindow::RowRecNo() const {
  // With an empty browse it falls back to the navigator's current record.
  return browse_->RowCount() > 0 ? browse_->CurrentRecNo() : setup_.navigator.recno();
}
