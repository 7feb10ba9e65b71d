// End to end: a grouped variable made in the variable editor on the sample database's age variable, applied with
// Save to Dictionary through the session dialog's procedure, is written into the user's dictionary as the same
// definition written by hand would be; a fresh database over the folder (the next program run) offers it; a crude
// rate session by sex and the new variable, run by the run-session program, gives the cells of the hand-written
// definition and the cases and populations that make_age_group_counts.py counted from the generator's CSV copies
// (tests/fixtures/dictionary/age_group_counts.txt). Likewise a merged variable on sex and race made in the merged
// editor, against make_merged_counts.py's counts (tests/fixtures/dictionary/merged_counts.txt), and again after its
// export and import into another user folder's dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/merge_dialog.h"
#include "client/dictionary/search_dlg.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_export.h"
#include "engine/catalog/user_var_import.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/dict_update.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/formats/qm_format_line.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "platform/ui/application.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/dictionary/editor_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using V = TEditVariableDialog;
using Lines = std::vector<std::pair<std::string, std::string>>;

const std::string kSamples = ORBALUX_SAMPLES;
// The crude-rate sample's columns: rate, its standard error and confidence limits, then count and population.
const std::string kCountColumn = "4";
const std::string kPopulationColumn = "5";
// The definition as a user would write it into the dictionary by hand.
const Lines kHandWritten = {{"0-14", "Under 15"}, {"015-049", "15-49"}, {"050-110", "  50+"}};

void Pump() {
  TApplication::Current()->PumpWaitingMessages();
}

void AddNamed(TDialogDriver& d, const std::string& name) {
  d.Click(V::kAddId);
  Pump();
  d.TypeLabel(V::kGroupingsId, name);
  Pump();
}

Lines LinesOf(const QmFormat& format) {
  Lines lines;
  for (int32_t index = 0; index < format.GetNumLines(); ++index) {
    lines.emplace_back(format.GetLine(index).GetValue(), format.GetLine(index).GetLabel());
  }
  return lines;
}

// The sample crude-rate session with its race rows replaced by the variable.
std::string RateSession(const std::string& folder, const char* file, const TSessionVar& variable) {
  TSession session;
  {
    QmIO stream((kSamples + "/crude-rates.vi").c_str(), QM_IO_READ);
    session.Read(stream);
  }
  for (int32_t index = 0; index < session.GetNumVariables(); ++index) {
    if (std::string(session.GetVariables()[static_cast<size_t>(index)]->GetName()) == "Race") {
      session.RemoveVariable(index);
      break;
    }
  }
  session.AddVariable(variable);
  const std::string path = folder + "/" + file;
  EXPECT_TRUE(session.WriteFile(path.c_str()));
  return path;
}

// The crude-rate session with the age variable's groupings.
std::string RateSession(const std::string& folder, const char* file, const Lines& groupings) {
  // The largest code of the 8-bit age field.
  TSessionVar variable("Age at Diagnosis", TSessionVar::kRow, 255, TSessionVar::kPopulation);
  variable.SetName("Age Groups");
  variable.SetOrigin(TSessionVar::kUser);
  for (const auto& [value, label] : groupings) {
    variable.AddFormat(label.c_str(), value.c_str(), nullptr);
  }
  return RateSession(folder, file, variable);
}

// The crude-rate session with a merged variable of those groupings (value, name and statement as entered,
// statement as converted; lines joined by "~").
std::string MergedRateSession(const std::string& folder, const char* file, const char* name,
                              const std::vector<std::array<std::string, 3>>& groupings) {
  TSessionVar variable(name, TSessionVar::kRow, 0, TSessionVar::kPopulation);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kMerged);
  variable.SetAddOther(true);
  for (const auto& [value, label, converted] : groupings) {
    QmString raw(converted.c_str());
    raw.Replace("~", "\r\n", true);
    variable.AddFormat(label.c_str(), value.c_str(), raw);
  }
  return RateSession(folder, file, variable);
}

// The count and population columns of the cells, in cell order.
std::pair<std::vector<double>, std::vector<double>> CountsOf(const std::string& made) {
  std::pair<std::vector<double>, std::vector<double>> columns;
  std::istringstream cells(made);
  std::string page, row, column, value, flags;
  while (cells >> page >> row >> column >> value >> flags) {
    if (column == kCountColumn) {
      columns.first.push_back(std::stod(value));
    } else if (column == kPopulationColumn) {
      columns.second.push_back(std::stod(value));
    }
  }
  return columns;
}

// The reference table's cases and populations, in its order.
std::pair<std::vector<double>, std::vector<double>> ReferenceCounts(const char* file) {
  std::pair<std::vector<double>, std::vector<double>> columns;
  std::ifstream table(file);
  for (std::string line; std::getline(table, line);) {
    if (!line.empty() && line[0] != '#') {
      std::istringstream fields(line);
      int sex = 0;
      int group = 0;
      double cases = 0;
      double population = 0;
      fields >> sex >> group >> cases >> population;
      columns.first.push_back(cases);
      columns.second.push_back(population);
    }
  }
  return columns;
}

std::string Cells(const std::string& session, const std::string& folder) {
  const std::string cells = session + ".cells";
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {session, "--cells", cells}, folder);
  EXPECT_EQ(run.status, 0) << run.errors;
  return io_test::ReadAll(cells);
}

class EditorEndToEndTest : public EditorFixture {
 protected:
  // A rate session's dialog over the sample database, opened, its user dictionary writable.
  void OpenSamples() {
    samples_.AddLocation((kSamples + "/database").c_str());
    ASSERT_TRUE(samples_.VerifyDataLocations(nullptr, false));
    owner_ = std::make_unique<TKindDialog>(host_.get(), &rates_, samples_, log, 1);
    owner_->Create();
    ASSERT_TRUE(owner_->Database->Open(*samples_.GetSectionByID(1, kDatabaseList), 0));
    ASSERT_TRUE(owner_->Database->IsUserFileWritable());
  }

  TObData samples_;
  const TSession rates_{statistic_codes::kCrudeRates};
  std::unique_ptr<TKindDialog> owner_;
};

TEST_F(EditorEndToEndTest, AVariableMadeInTheEditorIsSavedOfferedAndCountedLikeItsHandWrittenDefinition) {
  ASSERT_NO_FATAL_FAILURE(OpenSamples());
  TKindDialog& owner = *owner_;

  // Made on the system-supplied single years of the age variable (so the base is the age variable and the format
  // that regrouping's), its labelled codes and an all-values line so that ages can be typed too.
  QmFormat base = *owner.Database->GetFormat("Age in Single Years");
  base.AddLine("0-110", "* 000-110", 0);
  QmFormat format;
  DictUpdateStruct request(format, base);
  request.BaseName = "Age at Diagnosis";
  ui.ExpectDialog("DictionaryModifyBox", [](TDialogDriver& d) {
    d.SetText(V::kNameId, "Age Groups");
    d.SetText(V::kSelectedId, "15-49");
    AddNamed(d, "15-49");
    d.SetText(V::kSelectedId, "50-110");
    AddNamed(d, "50+");
    d.SetText(V::kSelectedId, "");
    d.SelectItems(V::kValuesId, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    AddNamed(d, "Under 15");
    d.ClickRow(V::kGroupingsId, 2);
    d.Click(V::kUpId);
    d.Click(V::kUpId);
    d.ClickRow(V::kGroupingsId, 2);
    d.Click(V::kIndentId);
    EXPECT_TRUE(d.IsChecked(V::kSaveId));
    d.Click(IDOK);
  });
  ASSERT_EQ(V(nullptr, owner, request).Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(LinesOf(format), kHandWritten);
  ASSERT_TRUE(owner.ApplyUserVariableChange(request));
  const std::string userFile = owner.Database->GetUserFormatDict().GetName();
  owner.Database->Close();
  owner.Destroy();

  // The user's dictionary holds the hand-written lines (a label with leading blanks is quoted to keep them).
  std::string text = io_test::ReadAll(userFile);
  std::erase(text, '\r');
  for (const char* block : {"[Field Links]\nAge Groups=Age at Diagnosis\n",
                            "[Format=Age Groups]\n0-14=Under 15\n015-049=15-49\n050-110=\"  50+\"\n"}) {
    EXPECT_NE(text.find(block), std::string::npos) << text;
  }

  // The next program run offers it.
  TObData next;
  next.AddLocation((kSamples + "/database").c_str());
  ASSERT_TRUE(next.VerifyDataLocations(nullptr, false));
  TObDatabase fresh(next);
  ASSERT_TRUE(fresh.Open(*next.GetSectionByID(1, kDatabaseList), 0));
  ASSERT_NE(fresh.GetFormat("Age Groups"), nullptr);
  const Lines offered = LinesOf(*fresh.GetFormat("Age Groups"));
  const QmField* field = fresh.GetFieldByName("Age Groups", true, false);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetMappedFieldName(), "Age at Diagnosis");
  fresh.Close();

  // Its cells are those of the hand-written definition and of the reference counts.
  io_test::TempDir folder;
  const std::string made = Cells(RateSession(folder.Path(), "made.vi", offered), folder.Path());
  const std::string written = Cells(RateSession(folder.Path(), "written.vi", kHandWritten), folder.Path());
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made, written);
  const auto [counts, populations] = ReferenceCounts(AGE_GROUP_TABLE);
  ASSERT_EQ(counts.size(), 6u);
  // Cell lines: page, row (sex by age group), column, value, flags; the count and population columns.
  const auto [madeCounts, madePopulations] = CountsOf(made);
  EXPECT_EQ(madeCounts, counts) << made;
  EXPECT_EQ(madePopulations, populations) << made;
}

// The merged variable as a user would write it by hand: value, name and statement as entered, converted statement.
const std::vector<std::array<std::string, 3>> kHandWrittenMerged = {
    {"1", "White Males~{Demographics.Sex} = 'Male'~AND {Demographics.Race} = 'White'",
     "{main.Sex} = 1~AND {main.Race} = 1"},
    {"2", "Black Females~{Demographics.Sex} = 'Female'~AND {Demographics.Race} = 'Black'",
     "{main.Sex} = 2~AND {main.Race} = 2"}};

// The groupings of a merged variable of the database, as the session takes them.
std::vector<std::array<std::string, 3>> MergedGroupings(TObDatabase& database, const char* name) {
  std::vector<std::array<std::string, 3>> groupings;
  const std::shared_ptr<QmFormat> format = database.GetFormat(name);
  const std::shared_ptr<QmFormat> statements = database.GetMergedFormat(name);
  EXPECT_NE(format, nullptr);
  EXPECT_NE(statements, nullptr);
  for (int32_t i = 0; format != nullptr && statements != nullptr && i < format->GetNumLines(); ++i) {
    groupings.push_back({format->GetLine(i).GetValue(), format->GetLine(i).GetLabel(),
                         i < statements->GetNumLines() ? statements->GetLine(i).GetLabel() : ""});
  }
  return groupings;
}

// A statement editor that takes the value of each variable in turn and confirms.
void ChooseStatement(TScriptedModalHost& ui,
                     const std::vector<std::pair<std::vector<std::string>, const char*>>& lines) {
  ui.ExpectDialog("SEARCH", [lines](TDialogDriver& d) {
    for (const auto& [path, value] : lines) {
      d.ClickTreeItem(TSearchDlg::kTreeId, path);
      const std::vector<std::string> items = d.GetItems(TSearchDlg::kValuesId);
      const auto it = std::find(items.begin(), items.end(), value);
      ASSERT_NE(it, items.end()) << value;
      d.SelectItems(TSearchDlg::kValuesId, {static_cast<int>(it - items.begin())});
    }
    d.Click(TSearchDlg::kOkId);
  });
}

TEST_F(EditorEndToEndTest, AMergedVariableMadeInTheEditorCountsLikeItsHandWrittenDefinitionAlsoAfterImport) {
  io_test::TempDir folder;
  const std::string first = folder.Path("first");
  const std::string second = folder.Path("second");
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  // The user folder of the other tests comes back however this one ends.
  struct TUserFolder {
    QmString previous;
    TUserFolder() { TPreferences().GetDataUser(previous, false); }
    ~TUserFolder() { TPreferences().SetDataUser(previous.GetCString()); }
  } restore;
  ASSERT_TRUE(TPreferences().SetDataUser(first.c_str()));
  ASSERT_NO_FATAL_FAILURE(OpenSamples());
  TObData& catalogue = samples_;
  TKindDialog& owner = *owner_;

  QmFormat format;
  QmFormat statements;
  DictUpdateStruct request(format, statements);
  request.Kind = DictUpdateStruct::kMerged;
  ui.ExpectDialog("MergeVariableBox", [&](TDialogDriver& d) {
    d.SetText(TMergeDialog::kNameId, "Sex and Race");
    ChooseStatement(ui, {{{"Demographics", "Sex"}, "Male"}, {{"Demographics", "Race"}, "White"}});
    d.Click(TMergeDialog::kAddId);
    Pump();
    d.TypeLabel(TMergeDialog::kMergedGroupingsId, "White Males");
    Pump();
    ChooseStatement(ui, {{{"Demographics", "Sex"}, "Female"}, {{"Demographics", "Race"}, "Black"}});
    d.Click(TMergeDialog::kAddId);
    Pump();
    d.TypeLabel(TMergeDialog::kMergedGroupingsId, "Black Females");
    Pump();
    d.Click(TMergeDialog::kOtherId);
    if (!d.IsChecked(TMergeDialog::kSaveId)) {
      d.Click(TMergeDialog::kSaveId);
    }
    d.Click(IDOK);
  });
  ASSERT_EQ(TMergeDialog(nullptr, owner, request).Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
  ASSERT_TRUE(owner.ApplyUserVariableChange(request));
  owner.Database->Close();

  // The next run over the dictionary offers it; its cells are those of the hand-written definition and of the
  // reference counts.
  ASSERT_TRUE(owner.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0));
  const std::vector<std::array<std::string, 3>> offered = MergedGroupings(*owner.Database, "Sex and Race");
  EXPECT_EQ(offered, kHandWrittenMerged);
  const std::string made = Cells(MergedRateSession(folder.Path(), "made.vi", "Sex and Race", offered), folder.Path());
  const std::string written =
      Cells(MergedRateSession(folder.Path(), "written.vi", "Sex and Race", kHandWrittenMerged), folder.Path());
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made, written);
  const auto [counts, populations] = ReferenceCounts(MERGED_TABLE);
  const auto [madeCounts, madePopulations] = CountsOf(made);
  EXPECT_EQ(madeCounts, counts) << made;
  EXPECT_EQ(madePopulations, populations) << made;

  // Exported, and imported into the dictionary of another user folder: the same cells there.
  const std::string exported = folder.Path("sex-and-race.fmx");
  QmFormatDict chosen(nullptr, false, 'I');
  chosen.SetName(exported.c_str());
  chosen.AddFormat(*owner.Database->GetFormat("Sex and Race"));
  ASSERT_TRUE(ExportUserVariables(*owner.Database, chosen, exported.c_str(), nullptr));
  owner.Database->Close();
  ASSERT_TRUE(TPreferences().SetDataUser(second.c_str()));
  ASSERT_TRUE(owner.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0));
  ASSERT_EQ(owner.Database->GetFormat("Sex and Race"), nullptr);
  QmFormatDict formats(exported.c_str(), true, 'I');
  QmIniFile document(exported.c_str(), true, false, kCatalogIniOpenMode);
  const TImportCheck check = CheckImportedVariables(document, formats, *owner.Database, TSession::kRate);
  EXPECT_TRUE(check.rejected.empty());
  ASSERT_EQ(check.accepted.size(), 1u);
  UserVarStruct imported = check.accepted.front();
  imported.saveToFile = true;
  ASSERT_TRUE(owner.Database->UpdateUserVariable(nullptr, imported));
  owner.Database->Close();
  ASSERT_TRUE(owner.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0));
  const std::vector<std::array<std::string, 3>> there = MergedGroupings(*owner.Database, "Sex and Race");
  EXPECT_EQ(there, kHandWrittenMerged);
  EXPECT_EQ(Cells(MergedRateSession(folder.Path(), "there.vi", "Sex and Race", there), folder.Path()), made);
  owner.Database->Close();
  owner.Destroy();
}

}  // namespace
}  // namespace session_test
