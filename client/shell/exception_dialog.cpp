/*
 * Sets both texts when the box opens, so that "<< More" has nothing to load: CmMore only makes the
 * box taller to uncover the call path.
 */
#include "client/shell/exception_dialog.h"

namespace {

constexpr int kMessage = 101;
constexpr int kMore = 102;
constexpr int kCallPath = 103;

}  // namespace

TExceptionDialog::TExceptionDialog(TWindow* owner, const QmException& exception)
    : TDialog(owner, "ExceptionBox"), exception_(exception), more_(this, kMore) {}

const TResponseTable& TExceptionDialog::Table() {
  static const TResponseTableFor<TExceptionDialog> table(TDialog::Table(), {Command(kMore, &TExceptionDialog::CmMore)});
  return table;
}

bool TExceptionDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  SetDlgItemText(kMessage, exception_.GetErrorMessage());
  SetDlgItemText(kCallPath, exception_.GetCallpath());
  return result;
}

void TExceptionDialog::CmMore() {
  const TRect box = GetWindowRect();
  // Position and width stay. A box 200 pixels high becomes 337, and disabling the button
  // afterwards keeps a second click from adding the height again.
  MoveWindow(box.left, box.top, box.Width(), box.Height() + kMoreHeight);
  more_.EnableWindow(false);
}

void ShowExceptionDialog(TWindow* owner, const QmException& exception) {
  TExceptionDialog(owner, exception).Execute();
}
