// The gallery's dialog of lists and trees: a report list, a tree with images, a check list, a number edit with
// its up-down arrows and an edit that takes years by a picture.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/check_list.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_window.h"
#include "platform/ui/tree_window.h"
#include "platform/ui/up_down.h"

void RegisterControlsSampleTemplate();

class TControlsSample : public TDialog {
 public:
  TControlsSample();

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  void FillDatabases();
  void FillVariables();

  TListWindow databases_;
  TTreeWindow variables_;
  TCheckList events_;
  TEdit count_;
  TUpDown spin_;
  TEdit years_;
  std::vector<std::unique_ptr<TCheckListItem>> eventItems_;
};
