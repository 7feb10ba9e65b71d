// End to end: a grouped variable made in the variable editor on the sample database's age variable, applied with
// Save to Dictionary through the session dialog's procedure, is written into the user's dictionary as the same
// definition written by hand would be; a fresh database over the folder (the next program run) offers it; a crude
// rate session by sex and the new variable, run by the run-session program, gives the cells of the hand-written
// definition and the cases and populations that make_age_group_counts.py counted from the generator's CSV copies
// (tests/fixtures/dictionary/age_group_counts.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/dict_update.h"
#include "client/dictionary/edit_variable_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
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

// The sample crude-rate session with its race rows replaced by the variable's groupings.
std::string RateSession(const std::string& folder, const char* file, const Lines& groupings) {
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
  TSessionVar variable("Age at Diagnosis", TSessionVar::kRow, 65535, TSessionVar::kPopulation);
  variable.SetName("Age Groups");
  variable.SetOrigin(TSessionVar::kUser);
  for (const auto& [value, label] : groupings) {
    variable.AddFormat(label.c_str(), value.c_str(), nullptr);
  }
  session.AddVariable(variable);
  const std::string path = folder + "/" + file;
  EXPECT_TRUE(session.WriteFile(path.c_str()));
  return path;
}

std::string Cells(const std::string& session, const std::string& folder) {
  const std::string cells = session + ".cells";
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {session, "--cells", cells}, folder);
  EXPECT_EQ(run.status, 0) << run.errors;
  return io_test::ReadAll(cells);
}

class EditorEndToEndTest : public EditorFixture {};

TEST_F(EditorEndToEndTest, AVariableMadeInTheEditorIsSavedOfferedAndCountedLikeItsHandWrittenDefinition) {
  TObData catalogue;
  catalogue.AddLocation((kSamples + "/database").c_str());
  ASSERT_TRUE(catalogue.VerifyDataLocations(nullptr, false));
  const TSession rates(1);
  TKindDialog owner(host_.get(), &rates, catalogue, log, 1);
  owner.Create();
  ASSERT_TRUE(owner.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0));
  ASSERT_TRUE(owner.Database->IsUserFileWritable());

  // The age variable's labelled codes, and an all-values line so that ages can be typed too.
  QmFormat base = *owner.Database->GetFormat("Age at Diagnosis");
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
  std::ifstream table(AGE_GROUP_TABLE);
  std::vector<double> counts;
  std::vector<double> populations;
  for (std::string line; std::getline(table, line);) {
    if (!line.empty() && line[0] != '#') {
      std::istringstream fields(line);
      int sex = 0;
      int group = 0;
      double cases = 0;
      double population = 0;
      fields >> sex >> group >> cases >> population;
      counts.push_back(cases);
      populations.push_back(population);
    }
  }
  ASSERT_EQ(counts.size(), 6u);
  // Cell lines: page, row (sex by age group), column, value, flags; the count and population columns.
  std::vector<double> madeCounts;
  std::vector<double> madePopulations;
  std::istringstream cells(made);
  std::string page, row, column, value, flags;
  while (cells >> page >> row >> column >> value >> flags) {
    if (column == kCountColumn) {
      madeCounts.push_back(std::stod(value));
    } else if (column == kPopulationColumn) {
      madePopulations.push_back(std::stod(value));
    }
  }
  EXPECT_EQ(madeCounts, counts) << made;
  EXPECT_EQ(madePopulations, populations) << made;
}

}  // namespace
}  // namespace session_test
