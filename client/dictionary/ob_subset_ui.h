// TObSubsetUI: the selection statement of a session page or dialog with its window side, the page's read-only box
// that shows the entered statement and the statement editor (TSearchDlg).
#pragma once

#include <memory>

#include "engine/subset/ob_subset.h"

class TWindow;

class TObSubsetUI : public TObSubset {
 public:
  // The title, the three flags, and, for a control id other than 0, the read-only box (TROEdit) over that control of
  // the parent, which then shows the entered statement.
  void Init(TWindow* parent, const char* title, int controlId, bool allowNotEqual, bool allowEmpty,
            bool allowSeveralLines);
  // Runs the statement editor on the subset; true when the user chose OK and the statement was stored.
  bool Edit();
  TWindow* GetParentWindow() const noexcept { return parent_; }

 private:
  TWindow* parent_ = nullptr;
  // The read-only box Init made (a TROEdit), kept until the subset ends.
  std::shared_ptr<void> displayEdit_;
};
