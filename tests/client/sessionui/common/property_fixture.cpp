/*
 * Registers the dialog and page templates by name and builds the response tables through which the
 * test page and the test dialog receive commands. Tests refer to a template by its name when they
 * make a dialog or add a page, so RegisterTemplates has to run before such a window is created;
 * PropertyTest calls it in its constructor. Each table extends the one of its base class, so
 * inherited command handling stays reachable beside the handlers that write to the log.
 */
#include "tests/client/sessionui/common/property_fixture.h"

namespace property_test {

void RegisterTemplates() {
  RegisterDialogTemplate({"PropBox",
                          "Properties",
                          {240, 160},
                          kDialogFont,
                          {{9, kPushButton, "&Help", {4, 140, 50, 14}},
                           {1, kDefPushButton, "OK", {130, 140, 50, 14}},
                           {2, kPushButton, "Cancel", {185, 140, 50, 14}}}});
  RegisterDialogTemplate(
      {"PropRightBox",
       "Properties",
       {240, 160},
       kDialogFont,
       {{1, kDefPushButton, "OK", {185, 4, 50, 14}}, {2, kPushButton, "Cancel", {185, 22, 50, 14}}}});
  RegisterDialogTemplate(
      {"PropPlainBox", "Properties", {200, 120}, kDialogFont, {{-1, kStatic, "Note", {4, 4, 40, 8}}}});
  // The label has to stay directly before edit 101: its mnemonic, Alt+D, moves the focus to the
  // control that follows it.
  RegisterDialogTemplate({"PageOne",
                          "",
                          {200, 100},
                          kDialogFont,
                          {{-1, kStatic, "&Date:", {4, 4, 30, 8}},
                           {101, kEdit | kBorder, "first", {40, 4, 100, 12}},
                           {102, kEdit | kBorder, "second", {40, 20, 100, 12}},
                           {103, kPushButton, "&Zoom", {40, 36, 50, 14}}}});
  RegisterDialogTemplate({"PageTwo",
                          "",
                          {200, 100},
                          kDialogFont,
                          {{201, kCheckBox, "&Keep", {4, 4, 60, 10}}, {202, kEdit | kBorder, "", {4, 20, 100, 12}}}});
  RegisterDialogTemplate({"PageLabels", "", {200, 100}, kDialogFont, {{-1, kStatic, "Just a note", {4, 4, 100, 8}}}});
  RegisterDialogTemplate(
      {"PageCombo",
       "",
       {200, 100},
       kDialogFont,
       {{301, kComboBox | kDropDown, "", {4, 4, 100, 60}}, {302, kEdit | kBorder, "", {4, 24, 100, 12}}}});
}

const TResponseTable& TTestPage::Table() {
  static const TResponseTableFor<TTestPage> table(TPropertyPageImp::Table(),
                                                  {Command(500, &TTestPage::CmFive), Command(103, &TTestPage::CmZoom)});
  return table;
}

const TResponseTable& TTestDialog::Table() {
  // Page and dialog both handle command 500, so the log tells which of them received it. Command
  // 600 has a handler in the dialog alone, and 9 is the id of the Help button in "PropBox".
  static const TResponseTableFor<TTestDialog> table(
      TPropertyDialog::Table(),
      {Command(500, &TTestDialog::CmFive), Command(600, &TTestDialog::CmSix), Command(9, &TTestDialog::CmHelp)});
  return table;
}

}  // namespace property_test
