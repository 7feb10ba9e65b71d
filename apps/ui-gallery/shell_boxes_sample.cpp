/*
 * Builds the shell's shared dialogs one after another with made-up contents and saves a PNG of
 * each into the given folder. Dialogs find their templates by name, so registration comes before
 * the first box is built. The file-local helpers supply a dialog with a database list and a
 * variable tree, and a small frequency session for the boxes that describe a result. One session
 * and one matrix, either empty or read from a file, serve both the matrix properties and the
 * column names boxes. A failed picture does not end the run; it just turns the final answer to
 * false.
 */
#include "apps/ui-gallery/shell_boxes_sample.h"

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "apps/ui-gallery/picture_file.h"
#include "client/shell/about_dialogs.h"
#include "client/shell/export_column_dialog.h"
#include "client/shell/export_dialog.h"
#include "client/shell/field_trees.h"
#include "client/shell/matrix_info_dialog.h"
#include "client/shell/mpsir_rate_export_dialog.h"
#include "client/shell/multi_column_list.h"
#include "client/shell/order_level_dialog.h"
#include "client/shell/preferences_dialog.h"
#include "client/shell/rejected_var_dialog.h"
#include "client/shell/repeat_warning.h"
#include "client/shell/resize_dialog.h"
#include "client/shell/server_address_dialog.h"
#include "client/shell/server_version_dialog.h"
#include "client/shell/shell_templates.h"
#include "engine/catalog/var_counter.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/application.h"

namespace {

// The name must stay equal to the string TVariablesSample passes to its base class, and the ids
// 101 and 102 equal to those it binds its list and tree to. Ids 1 and 2 are the usual OK and
// Cancel. The labels carry -1 because nothing here looks them up.
const TDialogTemplate kSampleVariablesBox{"SampleVariablesBox",
                                          "Select Database and Variable",
                                          {300, 190},
                                          kDialogFont,
                                          {{-1, kStatic, "&Databases:", {6, 4, 100, 8}},
                                           {101, kListView | kBorder | kShowSelAlways, "", {6, 14, 288, 66}},
                                           {-1, kStatic, "&Variables:", {6, 84, 100, 8}},
                                           {102, kTreeView | kBorder | kShowSelAlways, "", {6, 94, 180, 90}},
                                           {1, kDefPushButton, "OK", {240, 94, 50, 14}},
                                           {2, kPushButton, "Cancel", {240, 112, 50, 14}}}};

// A resizable dialog of databases and variables, filled by hand with every picture of the variable tree.
class TVariablesSample : public TResizeDialog {
 public:
  TVariablesSample() : TResizeDialog(nullptr, "SampleVariablesBox"), databases_(this, 101), variables_(this, 102) {}

 protected:
  // The base handler runs before any control is filled, and its answer is handed back unchanged,
  // since filling the list and the tree has no bearing on it.
  bool EvInitDialog(HWND focus) override {
    const bool result = TResizeDialog::EvInitDialog(focus);
    // Headings and widths are paired by position, and the row texts below follow the same order. A
    // new column needs an entry in both lists and in each row.
    databases_.SetColumns({QmString("Database"), QmString("ID"), QmString("Cases")}, {30, 6, 10});
    // Cells are plain texts, so the thousands separators are typed in rather than formatted.
    databases_.AddRowTexts(
        {QmString("Synthetic Registry Incidence, 4 Registries, 1992-2021"), QmString("1"), QmString("20,000")}, 0);
    databases_.AddRowTexts({QmString("Synthetic Registry Patients"), QmString("2"), QmString("9,412")}, 0);
    databases_.AddRowTexts({QmString("Mortality - All Causes, 1969-2020"), QmString("12"), QmString("2,501,337")}, 0);
    // Sorting waits until the rows are in. The row is then looked up by the text "1" in column 1,
    // the ID column, so it is found wherever the sort has put it.
    databases_.SortByColumn(0, false);
    databases_.FindRow("1", 1, true);
    // Fields are paired with their image index. Between them they use the images 2 to 10, and the
    // group nodes add 0 and 1, so the picture covers the range 0 to 10 without a gap. The nested
    // vectors keep the order written here.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> groups = {
        {"Demographics", {{"Sex", 2}, {"Race", 2}, {"Age at Diagnosis", 2}}},
        {"System-Supplied", {{"Age Groups (5 Years)", 8}, {"Site Recode", 9}}},
        {"User-Defined", {{"My Age Groups", 4}, {"Session Age Groups", 3}, {"Regrouped Sites", 10}}},
        {"Calculated", {{"Latency", 5}, {"Attained Age", 6}, {"Age at Prevalence Date (Calculated)", 7}}},
    };
    // Field numbers start at 0 and run on across the groups: Sex is 0, Age Groups (5 Years) is 3
    // and Latency is 8. Category numbers are raised before use, so Demographics is 1. Restarting
    // the field count in a group would give two fields the same item data.
    uint16_t number = 0;
    uint16_t category = 0;
    for (const auto& [name, fields] : groups) {
      TTreeNode group = variables_.GetRoot().AddChild(name);
      group.SetItemData(TFileFldListBox::ItemData(TFileFldListBox::kCategoryItem, ++category));
      // A group changes from image 0 to 1 while selected; the fields below use one image for both
      // states and so look the same either way.
      group.SetImageIndex(0);
      group.SetSelectedImageIndex(1);
      for (const auto& [field, image] : fields) {
        TTreeNode item = group.AddChild(field);
        item.SetItemData(TFileFldListBox::ItemData(TFileFldListBox::kFieldItem, number++));
        item.SetImageIndex(image);
        item.SetSelectedImageIndex(image);
      }
      // State and mask are the same bit, so expanding the node leaves its other state bits alone.
      // It follows the loop that adds the children, when there is something to unfold.
      group.SetState(TVIS_EXPANDED, TVIS_EXPANDED);
    }
    // Field and category names must match a pair added to the tree above, or there is no such item
    // to select.
    const TFieldSelection selection{"Site Recode", 0, "System-Supplied"};
    variables_.SelectField(&selection);
    return result;
  }

 private:
  TMultiColumnList databases_;
  TCategoryFldListBox variables_;
};

// Builds a variable whose values are the positions of its labels, written as text: for {"Male",
// "Female"} Male gets "0" and Female "1". The level tells apart variables that share a dimension,
// so two variables of one dimension need different levels.
TSessionVar SampleVariable(const char* name, int32_t dimension, int16_t level, const std::vector<const char*>& labels) {
  TSessionVar variable(name, dimension, 999, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetDimensionLevel(level);
  for (size_t i = 0; i < labels.size(); ++i) {
    variable.AddFormat(labels[i], std::to_string(i).c_str(), nullptr);
  }
  return variable;
}

// A frequency session of stage by sex and year in one registry.
TSession SampleFrequencySession() {
  TSession session(statistic_codes::kFrequency);
  session.SetDatabase("Synthetic Registry Incidence, 4 Registries, 1992-2021 - Linked To Population");
  // No calculation is run here, so the elapsed time is put in by hand.
  session.SetParameter(session_parameters::kElapsedSeconds, 17);
  session.AddVariable(SampleVariable("Registry", TSessionVar::kPage, 0, {"East"}));
  session.AddVariable(SampleVariable("Year of Diagnosis", TSessionVar::kRow, 0, {"1992", "1993", "1994", "1995"}));
  // Sex and Stage share the column dimension at levels 0 and 1, which makes 2 x 4 = 8 label
  // combinations across the table.
  session.AddVariable(SampleVariable("Sex", TSessionVar::kColumn, 0, {"Male", "Female"}));
  session.AddVariable(
      SampleVariable("Stage", TSessionVar::kColumn, 1, {"Localized", "Regional (nodes)", "Distant", "Unstaged"}));
  return session;
}

}  // namespace

bool WriteShellBoxPictures(const QString& folder, const std::string& matrixFile) {
  RegisterShellTemplates();
  RegisterDialogTemplate(kSampleVariablesBox);
  bool written = true;
  TWarningRepeatDlg warning(nullptr, "All Tumors Matching Selection Criteria",
                            "\"All Tumors Matching the Selection Criteria\" has been selected.\n"
                            "Note, each prevalence statistic will still be person prevalence.\n"
                            "That is, a person will not contribute more than one tumor diagnosis\n"
                            "to any single prevalence estimate.",
                            "Using_All_Tumors_Matching_Selection_Criteria", true, true);
  // The call stands to the left of &&, so the picture is still attempted after an earlier failure,
  // while a false already stored in written is kept. Swapping the operands would skip the
  // remaining boxes after the first failure.
  written = SaveBox(warning, folder, "warning-box.png") && written;
  TYesNoRepeatDlg question(nullptr, "Duplicate Variable Name with Different Definitions",
                           "The variable \"Age Groups\" of the imported file is defined differently from the "
                           "variable of the same name in your dictionary. Replace your definition?");
  written = SaveBox(question, folder, "question-box.png") && written;
  // The order box takes its level names from the row levels of this table. The last label is left
  // empty on purpose in the list, so the sample also covers a level without a name.
  QmTableDesc table(1, 1);
  for (const char* level : {"Sex", "Race", "Age at Diagnosis", ""}) {
    table.GetRowLevels()->AddLabel(-1, level, 0, 0);
  }
  std::vector<int16_t> order;
  TOrderLevelDialog levels(nullptr, table, order, 4, true);
  written = SaveBox(levels, folder, "order-box.png") && written;
  TAboutDlg about(nullptr);
  written = SaveBox(about, folder, "about-box.png") && written;
  TCitationDlg citation(nullptr);
  written = SaveBox(citation, folder, "citation-box.png") && written;
  TSvrVersionDlg version(nullptr, nullptr, 0);
  written = SaveBox(version, folder, "server-version-box.png") && written;
  TServerAddressDialog address(nullptr);
  written = SaveBox(address, folder, "server-address-box.png") && written;
  TVariablesSample variables;
  written = SaveBox(variables, folder, "variables-box.png") && written;
  // The preferences box is not given this object. The sample locations can reach it just through
  // the settings that TPreferences writes, so they have to be set before the box is built.
  const TPreferences preferences;
  preferences.SetDataLocation("obp://server.example.org:2038", 1, true);
  preferences.SetDataLocation("/srv/registry/incidence/", 2, true);
  preferences.SetDataLocation("/srv/registry/mortality/", 1, false);
  preferences.SetDataUser("/home/epidemiologist/Documents/");
  preferences.SetDataTemp("/tmp/");
  TPreferencesDialog preferencesBox(nullptr, false);
  written = SaveBox(preferencesBox, folder, "preferences-box.png") && written;
  // Held by pointer so that it can be swapped. With a matrix file a fresh frequency session takes
  // its place before reading, and the sample variables do not mix with those of the file. Without
  // one the matrix stays as constructed, next to the in-code session.
  auto session = std::make_unique<TSession>(SampleFrequencySession());
  VellMatrix3 matrix;
  if (!matrixFile.empty()) {
    session = std::make_unique<TSession>(statistic_codes::kFrequency);
    ReadMatrixFile(matrixFile.c_str(), *session, matrix);
  }
  // The box receives the addresses of the matrix and the session. Both are declared before it and
  // so are destroyed after it.
  TMtxInfoDialog properties(nullptr, &matrix, session.get(), matrixFile);
  written = SaveBox(properties, folder, "matrix-properties-box.png") && written;
  TExportColumnDlg columns(nullptr, matrix, *session);
  written = SaveBox(columns, folder, "export-column-names-box.png") && written;
  TExportSettings settings;
  TExportDialog exportOptions(nullptr, settings, (folder + "/result").toStdString(), false, true);
  written = SaveBox(exportOptions, folder, "export-box.png") && written;
  TExportMPSIRRateDialog rates(nullptr, "Incidence Rates 1992-2021", nullptr);
  written = SaveBox(rates, folder, "export-mpsir-rates-box.png") && written;
  TVarCounter counter;
  counter.Heading() = "The following variables were not imported.";
  counter.Trailer() = "They are probably associated with a different database or referent rate file.";
  // The two lines are the offending values of the first variable. The other variables are rejected
  // for reasons that have no values to show and pass null instead.
  QmIniSection values;
  values.AddLine("85+", "126");
  values.AddLine("Unknown age", "999");
  counter.AddVariableInfo("Age Groups 5", "Age at Diagnosis", nullptr, "invalid value(s)", &values, false);
  counter.AddVariableInfo("Vital Merge", "Vital Status", nullptr, "related field not allowed", nullptr, false);
  counter.AddVariableInfo("Age at Prevalence 5", "", nullptr, "requires Prevalence session", nullptr, false);
  TRejectedVarDialog rejected(nullptr, counter, "Invalid Import Variable Definitions", false, false);
  written = SaveBox(rejected, folder, "rejected-variables-box.png") && written;
  return written;
}
