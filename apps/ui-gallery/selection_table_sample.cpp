/*
 * Shows a session dialog holding just a Selection and a Table page, and pictures it over a
 * generated registry database. The dialog is built twice, for a session without and with person
 * selection, because that choice is part of the session it is loaded from. Small subclasses supply
 * the help and verification overrides, and the table page also places its own axis buttons.
 * Database, dialog and catalogue are closed in that order.
 */
#include "apps/ui-gallery/selection_table_sample.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/sessionui/common/selection_page.h"
#include "client/sessionui/common/table_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "platform/ui/application.h"

namespace {

class TSampleSelectionPage : public TSelectionPage {
 public:
  TSampleSelectionPage() : TSelectionPage("SelectionBox") {}
  void ShowHelp() override {}
};

// The kinds' Table pages place the three axis buttons between the trees.
class TSampleTablePage : public TTablePage {
 public:
  TSampleTablePage() : TTablePage("TableBox") {}
  void ShowHelp() override {}

 protected:
  // The base class lays out the page first, since the axis buttons are then placed from where the
  // Remove button ended up.
  void EvSize(uint32_t sizeType, const TSize& size) override {
    TTablePage::EvSize(sizeType, size);
    const TRect remove = ChildWithId(kRemoveId)->GetWindowRect();
    const TRect page = GetWindowRect();
    // Window rectangles are in screen coordinates, so the page's own corner is subtracted to get
    // positions inside it; the first button starts 16 pixels below Remove.
    int top = remove.bottom - page.top + 16;
    for (const int id : {kColumnId, kRowId, kPageId}) {
      TWindow& button = *ChildWithId(id);
      button.SetWindowPos(nullptr, remove.left - page.left, top, remove.Width(), remove.Height(),
                          SWP_NOZORDER | SWP_NOACTIVATE);
      // Each button has the size of Remove with a gap of 5: for a height of 20, the tops are 25
      // pixels apart.
      top += remove.Height() + 5;
    }
  }
};

class TSampleDialog : public TVELLDialog {
 public:
  TSampleDialog(const TSession& session, TObData& catalogue) : TVELLDialog(nullptr, "SessionBox", &session, catalogue) {
    // Pages are numbered in the order they are added, so Table is page 1, the index selected when
    // its picture is taken.
    AddPage("Selection", std::make_unique<TSampleSelectionPage>());
    AddPage("Table", std::make_unique<TSampleTablePage>());
  }
  // Accepts the session as it stands, with no checks.
  bool VerifySession() override { return true; }
};

// A frequency session selecting men with lung cancer, with or without person selection (at least one subsequent
// malignant record), and a table of registry and year by sex and race by stage.
TSession SampleSession(bool personSelection) {
  TSession session(statistic_codes::kFrequency);
  // The only parameter that depends on the argument. The person-specific subset below is added in
  // both cases, so the two sessions differ in this switch alone.
  session.SetParameter(session_parameters::kSelectionType, personSelection ? 1 : 0);
  session.SetParameter(session_parameters::kSelectionOption, 2);
  session.SetParameter(session_parameters::kSelectionOperator, 2);
  session.SetParameter(session_parameters::kMatchCount, 1);
  session.SetParameter(session_parameters::kPersonSelectionType, 1);
  session.SetParameter(session_parameters::kGeneralStandardSelections, 0x4 | 0x40);
  // Contains both bits set in the line above and two more, so enabled selections appear both
  // chosen and unchosen.
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, 0x4 | 0x40 | 0x400 | 0x800);
  session.AddSubset("", "{Demographics.Sex} = 'Male'\r\nAND {Tumour.Primary Site} = 'Lung'", TSubset::kSecondary);
  session.AddSubset("", "{Tumour.Behavior} = 'Malignant'", TSubset::kPersonSpecific);
  // Gives each axis at least one variable: two on the page, two on the row and one on the column,
  // added in this order.
  for (const auto& [name, dimension] :
       {std::pair{"Registry", TSessionVar::kPage}, std::pair{"Year of Diagnosis", TSessionVar::kPage},
        std::pair{"Sex", TSessionVar::kRow}, std::pair{"Race", TSessionVar::kRow},
        std::pair{"Stage", TSessionVar::kColumn}}) {
    TSessionVar variable(name, dimension, 0, 0);
    variable.SetName(name);
    session.AddVariable(variable);
  }
  return session;
}

}  // namespace

bool WriteSelectionTablePictures(const QString& folder) {
  QTemporaryDir temp;
  if (!temp.isValid()) {
    return false;
  }
  TObData catalogue;
  // The arguments ask for 50 cases from seed 3; a catalogue that finds no usable database ends the
  // function before any dialog is made.
  if (!OpenSampleRegistry(temp.path().toStdString(), 50, 3, catalogue)) {
    return false;
  }
  bool written = true;
  for (const bool personSelection : {false, true}) {
    TSampleDialog dialog(SampleSession(personSelection), catalogue);
    dialog.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0);
    dialog.Create();
    dialog.MoveWindow(0, 0, 650, 450);
    dialog.ShowWindow(SW_SHOW);
    // Saved before the && test, so a failure in one round does not keep later pictures from being
    // tried.
    written =
        SaveWindow(dialog, folder, personSelection ? "selection-page-person.png" : "selection-page.png") && written;
    // The table variables are the same in both sessions, so one picture of that page is enough.
    if (!personSelection) {
      dialog.SelectPage(1);
      written = SaveWindow(dialog, folder, "table-page.png") && written;
    }
    dialog.Database->Close();
    dialog.Destroy();
  }
  catalogue.Clear();
  return written;
}
