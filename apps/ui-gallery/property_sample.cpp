/*
 * Defines two property dialogs and their pages as templates in code, and opens them modeless for
 * the gallery. RegisterPropertySampleTemplates has to run before either Open function, because
 * dialogs and pages refer to their templates by name. Both Open functions add every page before
 * creating the dialog and hand ownership to the caller, who must keep it until the picture is
 * taken.
 */
#include "apps/ui-gallery/property_sample.h"

#include <string>

#include "platform/ui/dialog_template.h"

namespace {

// The buttons start at x 274, right of the 250 units the widest page takes, and end at 324 of 330.
// This goes with psButtonsRight in OpenSessionLikeSample.
const TDialogTemplate kSamplePropertyBox{"SamplePropertyBox",
                                         "Rate Session - Sample Registry",
                                         {330, 190},
                                         kDialogFont,
                                         {{1, kDefPushButton, "OK", {274, 8, 50, 14}},
                                          {2, kPushButton, "Cancel", {274, 26, 50, 14}},
                                          {9, kPushButton, "&Help", {274, 44, 50, 14}}}};

// Here the buttons lie below the pages, from y 150 to 164 of 170, so this dialog is opened without
// psButtonsRight.
const TDialogTemplate kSampleRowsBox{
    "SampleRowsBox",
    "Preferences",
    {230, 170},
    kDialogFont,
    {{1, kDefPushButton, "OK", {120, 150, 50, 14}}, {2, kPushButton, "Cancel", {174, 150, 50, 14}}}};

const TDialogTemplate kSampleDataPage{"SampleDataPage",
                                      "",
                                      {250, 150},
                                      kDialogFont,
                                      {{-1, kStatic, "&Database:", {6, 8, 60, 8}},
                                       {101, kComboBox | kDropDownList, "", {70, 6, 160, 60}},
                                       {-1, kStatic, "&Title:", {6, 26, 60, 8}},
                                       {102, kEdit | kBorder | kAutoHScroll, "", {70, 24, 160, 12}},
                                       {103, kCheckBox, "&Use linked database", {6, 44, 160, 10}},
                                       {-1, kGroupBox, "Citation", {6, 60, 224, 60}},
                                       {-1, kStatic, "Sample Registry, 1975-2020 submission.", {12, 72, 210, 40}}}};

// Used for every page except "Data"; each use makes a page object of its own, so the repeated
// control numbers stay in separate pages.
const TDialogTemplate kSampleNotePage{
    "SampleNotePage",
    "",
    {200, 100},
    kDialogFont,
    {{-1, kStatic, "The settings of this page.", {6, 8, 180, 8}}, {201, kCheckBox, "&Remember", {6, 24, 100, 10}}}};

class TSamplePage : public TPropertyPageImp {
 public:
  explicit TSamplePage(const std::string& templateName) : TPropertyPageImp(templateName) {}
};

}  // namespace

void RegisterPropertySampleTemplates() {
  for (const TDialogTemplate* dialog : {&kSamplePropertyBox, &kSampleRowsBox, &kSampleDataPage, &kSampleNotePage}) {
    RegisterDialogTemplate(*dialog);
  }
}

std::unique_ptr<TPropertyDialog> OpenSessionLikeSample() {
  auto dialog = std::make_unique<TPropertyDialog>(
      nullptr, "SamplePropertyBox", psPaddedTabs | psResizeWithDialog | psButtonsRight | psFocusPageControl);
  dialog->AddPage("Data", std::make_unique<TSamplePage>("SampleDataPage"));
  for (const char* caption : {"Selection", "Statistic", "Table", "Survival", "Output", "Age Adjustment"}) {
    // "Survival" is the one page added with false as its last argument. The caption is made a
    // std::string so that its text is compared, not its address.
    dialog->AddPage(caption, std::make_unique<TSamplePage>("SampleNotePage"), std::string(caption) != "Survival");
  }
  dialog->Create();
  return dialog;
}

std::unique_ptr<TPropertyDialog> OpenRowsSample() {
  auto dialog = std::make_unique<TPropertyDialog>(nullptr, "SampleRowsBox", psMultiRow | psPaddedTabs);
  for (const char* caption : {"Data Locations", "Folders", "Fonts", "Printing", "Warnings", "Server", "Export"}) {
    dialog->AddPage(caption, std::make_unique<TSamplePage>("SampleNotePage"));
  }
  dialog->Create();
  // Pages count from 0, so 6 is the last of the seven captions; reordering the list changes which
  // page this selects.
  dialog->SelectPage(6);  // "Export", in the second row, which comes to the front
  return dialog;
}
