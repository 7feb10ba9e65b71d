// TObIntervalEdit: an edit of a session page for a list of strictly increasing numbers or number pairs (interval
// numbers, confidence levels, cut-points, summary intervals). Its options choose which keys beyond the digits it
// takes: "-" and "+" for pairs, "." for decimals, "," for lists. Validate checks the whole text when the page
// stores its settings. TObWaitCursor is the platform's wait cursor.
#pragma once

#include <string>

#include "platform/ui/cursor.h"
#include "platform/ui/edit.h"

using TObWaitCursor = TWaitCursor;

class TObIntervalEdit : public TEdit {
 public:
  // valueName names the value in the error message ("Summary Intervals"); textLimit 0 sets no limit.
  TObIntervalEdit(TWindow* parent, int id, const char* valueName, bool pairs, bool decimals, bool list, int textLimit);

  // True for an empty text and for a strictly increasing list (each item a pair "low-high" with the pairs option,
  // more than one item only with the list option), the first value above -1. Otherwise shows "Invalid Input"
  // over the parent, puts the focus into the edit and answers false.
  bool Validate();

 protected:
  void SetupWindow() override;
  void EvChar(uint32_t key, uint32_t repeatCount, uint32_t flags) override;

 private:
  bool Accepts(char ch) const;

  std::string valueName_;
  bool pairs_;
  bool decimals_;
  bool list_;
  int textLimit_;
};
