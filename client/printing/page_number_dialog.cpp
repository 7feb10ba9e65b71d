/*
 * Reads a page number from an edit field and writes it to the caller's variable only when it is
 * accepted.
 */
#include "client/printing/page_number_dialog.h"

#include <string>

#include "engine/values/value_range.h"

namespace {

constexpr int kEditLimit = 7;
// The most characters of the edit that are read.
constexpr size_t kTextRead = 50;

}  // namespace

// The limit is copied into largest_, since pageNumber_ refers to the variable that receives the
// answer.
TPageNumberDialog::TPageNumberDialog(TWindow* parent, int& pageNumber)
    : TDialog(parent, "PageNumberBox"), edit_(this, kPageNumberId), pageNumber_(pageNumber), largest_(pageNumber) {}

bool TPageNumberDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  edit_.LimitText(kEditLimit);
  return result;
}

void TPageNumberDialog::CmOk() {
  const int64_t page = ReadLeadingNumber(edit_.GetText().substr(0, kTextRead));
  // Compared as int64_t, so the cast below cannot cut off a number that passed.
  if (page <= 0 || page > largest_) {
    MessageBox("Enter a page number between 1 and " + std::to_string(largest_), "Page Number", MB_ICONEXCLAMATION);
    return;
  }
  pageNumber_ = static_cast<int>(page);
  TDialog::CmOk();
}
