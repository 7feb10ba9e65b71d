/*
 * Shows a dialog of list, tree, check list, edit and up-down controls filled with fixed sample
 * data. The template is registered under a name, and the constructor refers to that name and binds
 * each member to a control id. The contents wait for EvInitDialog, which first lets TDialog do its
 * own set-up and then fills the controls.
 */
#include "apps/ui-gallery/controls_sample.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "platform/ui/picture_validator.h"

namespace {

// The ids 101 to 106 must agree with those the constructor passes. Each label stands directly
// before its control, because a static's mnemonic moves the focus to the control that follows it.
const TDialogTemplate kSampleControlsBox{"SampleControlsBox",
                                         "Lists and Trees",
                                         {300, 196},
                                         kDialogFont,
                                         {{-1, kStatic, "&Databases:", {6, 4, 100, 8}},
                                          {101, kListView | kBorder | kShowSelAlways, "", {6, 14, 288, 56}},
                                          {-1, kStatic, "&Variables:", {6, 74, 100, 8}},
                                          {102, kTreeView | kBorder | kShowSelAlways, "", {6, 84, 140, 86}},
                                          {-1, kStatic, "&Events (3 of 5 Selected for Display):", {154, 74, 140, 8}},
                                          {103, kCheckList | kBorder, "", {154, 84, 140, 50}},
                                          {-1, kStatic, "Match &count:", {154, 140, 50, 8}},
                                          {104, kEdit | kBorder, "", {210, 138, 30, 12}},
                                          {105, kUpDown, "", {240, 138, 10, 12}},
                                          {-1, kStatic, "&Years:", {154, 156, 50, 8}},
                                          {106, kEdit | kBorder, "", {210, 154, 84, 12}},
                                          {1, kDefPushButton, "OK", {190, 176, 50, 14}},
                                          {2, kPushButton, "Cancel", {244, 176, 50, 14}}}};

// Two pictures of 16 pixels: a folder and a page, on white, which the tree shows as transparent.
TBitmap TreePictures() {
  TBitmap pictures(32, 16);
  TMemoryDC dc(pictures);
  dc.FillRect({0, 0, 32, 16}, TBrush(TColor{255, 255, 255}));
  dc.SelectObject(TPen(TColor{128, 96, 0}));
  dc.SelectObject(TBrush(TColor{240, 200, 80}));
  dc.Polygon({{1, 4}, {6, 4}, {7, 6}, {14, 6}, {14, 13}, {1, 13}});
  dc.SelectObject(TPen(TColor{64, 64, 64}));
  // Slightly off white on purpose of the mask: pure white is the transparent colour given to
  // TCelArray, so a page filled with 255 would lose its body.
  dc.SelectObject(TBrush(TColor{250, 250, 250}));
  dc.Rectangle(19, 1, 29, 15);
  for (int y = 4; y < 13; y += 3) {
    dc.MoveTo(21, y);
    dc.LineTo(27, y);
  }
  return pictures;
}

}  // namespace

void RegisterControlsSampleTemplate() {
  RegisterDialogTemplate(kSampleControlsBox);
}

TControlsSample::TControlsSample()
    : TDialog(nullptr, "SampleControlsBox"),
      databases_(this, 101),
      variables_(this, 102),
      events_(this, 103),
      count_(this, 104),
      spin_(this, 105, &count_),
      years_(this, 106) {
  // UDS_SETBUDDYINT makes the up-down write its position into count_ as text, so SetPos(1) below
  // also fills the edit.
  spin_.Attr.Style |= UDS_SETBUDDYINT | UDS_ALIGNRIGHT;
}

bool TControlsSample::EvInitDialog(HWND focus) {
  TDialog::EvInitDialog(focus);
  FillDatabases();
  FillVariables();
  const char* events[] = {"Breast", "Colon", "Lung and Bronchus", "Prostate", "Melanoma of the Skin"};
  for (const char* event : events) {
    // The size before the insertion is the new item's index, so items 0, 2 and 4 are checked, the
    // 3 of 5 that the fixed label states. The list receives plain pointers; eventItems_ owns the
    // items and must keep them while the list uses them.
    eventItems_.push_back(
        std::make_unique<TCheckListItem>(event, eventItems_.size() % 2 == 0 ? BF_CHECKED : BF_UNCHECKED));
    events_.AddItem(eventItems_.back().get());
  }
  events_.SetSelIndex(2);
  count_.SetValidator(std::make_unique<TPXPictureValidator>("*#", true));
  spin_.SetRange(0, 99);
  spin_.SetPos(1);
  // The group repeats: four digits, an optional dash with four more, and an optional comma, which
  // the semicolon marks as literal. The text below takes two rounds, 1990-1995 with its comma,
  // then 2000.
  years_.SetValidator(std::make_unique<TPXPictureValidator>("*{####[-####][;,]}"));
  years_.SetText("1990-1995,2000");
  return true;
}

void TControlsSample::FillDatabases() {
  // Width 0 keeps this column out of sight; it holds the row number as text, and the visible texts
  // start at column 1.
  databases_.InsertColumn(0, {"Order", 0});
  databases_.InsertColumn(1, {"Database Name", 260});
  databases_.InsertColumn(2, {"Linked To", 120});
  databases_.InsertColumn(3, {"Linked By", 110});
  const char* rows[][3] = {{"Sample Registry 1975-2020", "* Sample Patients", "Patient ID, Registry"},
                           {"Sample Patients", "", ""},
                           {"Incidence 2000-2019 (18 Registries)", "", ""},
                           {"Mortality 1969-2020", "", ""}};
  for (const auto& row : rows) {
    // The count before the insertion serves as both text and position, so rows are appended as 0
    // to 3.
    const int index = databases_.AddItem(std::to_string(databases_.GetItemCount()), databases_.GetItemCount());
    for (int column = 0; column < 3; ++column) {
      databases_.SetItemText(index, column + 1, row[column]);
    }
  }
  databases_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void TControlsSample::FillVariables() {
  variables_.SetImageList(TCelArray(TreePictures(), 2, {}, TColor{255, 255, 255}));
  const std::vector<std::pair<const char*, std::vector<const char*>>> categories{
      {"Site and Morphology", {"Primary Site", "Histology", "Behavior"}},
      {"Demographic", {"Age at Diagnosis", "Sex", "Race"}},
      {"User-Defined", {"Age Groups 5 Years"}}};
  // Runs on across the categories: Primary Site gets 0, Age at Diagnosis 3 and Age Groups 5 Years
  // 6. The category nodes are given no number.
  int number = 0;
  TTreeNode root = variables_.GetRoot();
  for (const auto& [name, fields] : categories) {
    TTreeNode category = root.AddChild(name);
    category.SetImageIndex(0);
    category.SetSelectedImageIndex(0);
    category.SetState(TVIS_BOLD, TVIS_BOLD);
    for (const char* field : fields) {
      TTreeNode node = category.AddChild(field);
      node.SetItemData(number++);
      node.SetImageIndex(1);
      node.SetSelectedImageIndex(1);
    }
    // Expanded only after its fields are added, since a node without children has nothing to
    // expand.
    category.SetState(TVIS_EXPANDED, TVIS_EXPANDED);
  }
  // Root, Site and Morphology, Primary Site, then its sibling: Histology is selected. Reordering
  // the categories changes this choice.
  root.GetFirstChild().GetFirstChild().GetNextSibling().SelectItem();
}
