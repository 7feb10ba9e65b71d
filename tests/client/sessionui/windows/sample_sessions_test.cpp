// The sample sessions in the program, over the sample database: each opened by File Open in a session window of its
// kind and saved without an edit gives its own session text, and each run there as a job (Execute, the job window,
// the result it opens) gives the cells that run-session gives for its file. A session opened (by File Open or from
// the command line) and run is not modified, so closing it asks nothing; one the user changed asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/run_session/session_file.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_output_page.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "client/shell/shell_ids.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/survival_parameters.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/sample_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

// The text of a warning box.
constexpr int kWarningTextId = 22010;

class SampleSessionsTest : public SampleFixture {
 protected:
  // File > Import From Text of the file: the session window it made, or null.
  TMDISession* Import(const std::string& path) {
    TMDISession* before = LastSessionWindow();
    ui.ExpectFileOpen().Choose({path});
    Command(CM_IMPORTTEXT);
    TMDISession* made = LastSessionWindow();
    return made != before ? made : nullptr;
  }
  // The window's session run as a job gives the cells run-session gives for the file.
  void ExpectCellsOfRunSession(TMDISession& window, const std::string& file) {
    const std::string cells = Run(window);
    EXPECT_FALSE(cells.empty());
    const std::string expected = file + ".tsv";
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {file, "--cells", expected}, Path(""));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FirstDifference(cells, io_test::ReadAll(expected)), "");
  }
};

// The samples, each with the window class of its kind, the warnings its run shows (beginnings of their texts),
// each answered OK.
struct TSample {
  const char* file;
  const char* windowClass;
  std::vector<const char*> warnings;
};
const TSample kSamplesOfEveryKind[] = {
    {"frequency.vf", "TMDIFreqSession", {}},
    {"crude-rates.vi", "TMDIRateSession", {}},
    {"age-adjusted-trends.vi", "TMDIRateSession", {}},
    {"case-listing.vl", "TMDICaseSession", {}},
    {"survival-listing.vs", "TMDISurvSession", {}},
    {"survival-relative.vs", "TMDISurvSession", {}},
    {"survival-period.vs", "TMDISurvSession", {}},
    {"referent-rates.vi", "TMDIRateSession", {}},
    // Its survival cohorts are by year of diagnosis alone.
    {"prevalence.vp",
     "TMDIPrevSession",
     {"WARNING!\n\nThe following variable:\n\nSex <Table tab>\n\nmight not be represented in the survival cohorts.",
      "WARNING!\n\nThe Age variable,  \"Age at Diagnosis\", might not be\nrepresented in the survival cohort table."}},
    {"mpsir.vm", "TMDISIRSession", {}},
};

void ExpectWarnings(TScriptedModalHost& ui, const TSample& sample) {
  for (const char* warning : sample.warnings) {
    ui.ExpectDialog("WarningRepeatBox", [warning](TDialogDriver& box) {
      EXPECT_TRUE(box.GetText(kWarningTextId).starts_with(warning)) << box.GetText(kWarningTextId);
      box.Click(IDOK);
    });
  }
}

TEST_F(SampleSessionsTest, EverySampleSavedWithoutAnEditIsItsOwnSessionText) {
  for (const TSample& sample : kSamplesOfEveryKind) {
    SCOPED_TRACE(sample.file);
    TMDISession& window = Open(sample.file);
    EXPECT_STREQ(window.GetClassName(), sample.windowClass);
    for (const bool asText : {true, false}) {
      const std::string saved = Path(std::string(sample.file) + (asText ? ".txt" : ""));
      ASSERT_TRUE(window.Dialog().SaveSession(saved.c_str(), asText));
      const std::string own = kSamples + "/" + sample.file + (asText ? ".txt" : "");
      EXPECT_EQ(FirstDifference(io_test::ReadAll(saved), io_test::ReadAll(own)), "") << saved;
    }
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

TEST_F(SampleSessionsTest, EverySampleRunAsAJobGivesTheCellsOfRunSession) {
  for (const TSample& sample : kSamplesOfEveryKind) {
    SCOPED_TRACE(sample.file);
    ExpectWarnings(ui, sample);
    TMDISession& window = Open(sample.file);
    const std::string cells = Run(window);
    EXPECT_FALSE(cells.empty());
    const std::string expected = Path(std::string(sample.file) + ".tsv");
    const run_session_test::ProgramRun run = run_session_test::RunProgram(
        RUN_SESSION_PROGRAM, {kSamples + "/" + sample.file, "--cells", expected}, Path(""));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FirstDifference(cells, io_test::ReadAll(expected)), "");
    // Opened and run, the session is as it was: closing it asks nothing (the modal host refuses any box).
    EXPECT_FALSE(window.Dialog().IsModified());
    EXPECT_TRUE(window.CanClose());
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// The number of fields of a case listing's cell lines (page, record, field, value, flags).
int ListedFields(const std::string& cells) {
  int fields = 0;
  std::istringstream lines(cells);
  for (std::string line; std::getline(lines, line);) {
    int page = 0;
    int record = 0;
    int field = 0;
    std::istringstream(line) >> page >> record >> field;
    fields = std::max(fields, field + 1);
  }
  return fields;
}

// An MP-SIR case listing run as a job lists what run-session lists for its file: the sample's text form with the
// case listing as its output (its own columns none), and the sample made a case listing in the dialog with "Year of
// Diagnosis" and "Sex" as columns. Beside the chosen columns each lists the person, the record order, the event
// variable, the age, vital status and dates, and the calculated event and time columns.
TEST_F(SampleSessionsTest, AnMPSIRCaseListingRunAsAJobListsWhatRunSessionListsForItsFile) {
  std::string text = io_test::ReadAll(kSamples + "/mpsir.vm.txt");
  const std::string standard = "Output Table Type=0 (Standard)";
  ASSERT_NE(text.find(standard), std::string::npos);
  text.replace(text.find(standard), standard.size(), "Output Table Type=1 (Case Listing)");
  const std::string listing = Path("listing.vm.txt");
  { std::ofstream(listing) << text; }
  struct Case {
    const char* name;
    std::vector<const char*> columns;
    int fields;
  };
  for (const Case& c : {Case{"listing.vm.txt", {}, 15}, Case{"columns.vm", {"Year of Diagnosis", "Sex"}, 16}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Client().OpenFile(listing));
    ASSERT_NE(LastSessionWindow(), nullptr);
    TMDISession& window = *LastSessionWindow();
    auto& dialog = dynamic_cast<TSIRDialog&>(window.Dialog());
    const std::string saved = Path(c.name);
    if (!c.columns.empty()) {
      dialog.SelectPage(TSIRDialog::kTableTab);
      for (const char* column : c.columns) {
        dialog.GetTablePage()->GetColumnList().InsertString(column, -1);
      }
      ASSERT_TRUE(dialog.SaveSession(saved.c_str(), false));
    }
    const std::string cells = Run(window);
    EXPECT_EQ(ListedFields(cells), c.fields);
    const std::string expected = saved + ".tsv";
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {saved, "--cells", expected}, Path(""));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FirstDifference(cells, io_test::ReadAll(expected)), "");
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
  }
}

// A copy of the sample in the test's folder with a title line, so that its Output page puts text into its edits
// while it loads.
std::string Titled(const std::string& folder, const char* sample) {
  TSession session;
  {
    QmIO stream((kSamples + "/" + sample).c_str(), QM_IO_READ);
    session.Read(stream);
  }
  session.AddTitleLine("A session with a title");
  const std::string path = folder + "/" + sample;
  EXPECT_TRUE(session.WriteFile(path.c_str()));
  return path;
}

TEST_F(SampleSessionsTest, ASampleOpenedFromTheCommandLineAndRunAsksNothingOnClosing) {
  const std::string folder = Folder("titled");
  for (const std::string& file :
       {kSamples + "/survival-relative.vs", Titled(folder, "crude-rates.vi"), Titled(folder, "frequency.vf")}) {
    SCOPED_TRACE(file);
    // The program started again, with the session on its command line and the sample database as its data location.
    CloseSessionWindows();
    application.reset();
    TPreferences().SetDataLocation((kSamples + "/database/").c_str(), 1, true);
    Start({file});
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    // Every page looked at, as a user looks before running.
    for (int page = 0; page < window->Dialog().GetPageCount(); ++page) {
      window->Dialog().SelectPage(page);
    }
    EXPECT_FALSE(window->Dialog().IsModified());
    EXPECT_FALSE(Run(*window).empty());
    EXPECT_FALSE(window->Dialog().IsModified());
    EXPECT_TRUE(window->CanClose());
    EXPECT_TRUE(ui.Done());
  }
}

TEST_F(SampleSessionsTest, ASessionTheUserChangedAsksOnClosing) {
  TMDISession& window = Open("crude-rates.vi");
  auto& rates = static_cast<TRateDialog&>(window.Dialog());
  rates.SelectPage(TRateDialog::kOutputTab);
  EXPECT_FALSE(rates.IsModified()) << "showing a page is no change";
  TDialogDriver(*rates.GetOutputPage()).SetText(TOutputPage::kTitleId, "Crude rates by sex and race");
  EXPECT_TRUE(rates.IsModified());
  ui.ExpectBox("Session \"" + window.GetCaption() + "\" has been modified. Would you like to save the changes?",
               "Orbalux")
      .Answer(IDCANCEL);
  EXPECT_FALSE(window.CanClose());
  EXPECT_TRUE(ui.Done());
}

// The variables of a dimension by their levels.
std::vector<std::string> AxisOf(const TSession& session, int32_t dimension) {
  std::vector<std::string> names;
  for (int16_t level = 0; const TSessionVar* variable = session.GetVariableAt(dimension, level); ++level) {
    names.emplace_back(variable->GetName());
  }
  return names;
}

// The sample's survival case listing with six row variables, as a registry's own session text has them: Sex in
// [Var1], the first listed column, then four more rows and the vital status in [Var7], the last of them, and after
// them the sample's other listed columns.
std::string SixRowListing(const std::string& path) {
  TSession sample;
  {
    QmIniFile text((kSamples + "/survival-listing.vs.txt").c_str(), true, false, QmIniFile::kOpenMode);
    sample.ReadText(text, false);
  }
  std::vector<TSessionVar> listed;
  for (const auto& variable : sample.GetVariables()) {
    if (variable->GetDimension() == TSessionVar::kCaseListing && std::string(variable->GetName()) != "Vital Status") {
      listed.push_back(*variable);
    }
  }
  const auto row = [](const char* name, int32_t maxValue,
                      const std::vector<std::pair<const char*, const char*>>& groupings) {
    TSessionVar variable(name, TSessionVar::kRow, maxValue, TSessionVar::kNotSpecial);
    variable.SetName(name);
    for (const auto& [value, label] : groupings) {
      variable.AddFormat(label, value, nullptr);
    }
    return variable;
  };
  TSession session = sample;
  session.RemoveAllVariables();
  session.AppendVariable(*sample.GetVariable("Sex"));
  session.AppendVariable(listed.front());
  session.AppendVariable(row("Registry", 4, {{"1-2", "North and coast"}, {"3-4", "Plains and delta"}}));
  session.AppendVariable(row("Stage", 9, {{"0-1", "Early"}, {"2-3", "Late"}, {"9", "Unknown"}}));
  session.AppendVariable(row("Behavior", 3, {{"2", "In situ"}, {"3", "Malignant"}}));
  session.AppendVariable(row("Diagnostic Confirmation", 9, {{"1-4", "Microscopic"}, {"7-9", "Other"}}));
  session.AppendVariable(row("Vital Status", 2, {{"1", "Alive"}, {"2", "Dead"}}));
  for (size_t i = 1; i < listed.size(); ++i) {
    session.AppendVariable(listed[i]);
  }
  EXPECT_TRUE(session.ExportAsText(path.c_str()));
  return path;
}

// File > Import From Text reads a session text as run-session reads it: every row variable of the registry's survival
// listing is on the Table page, the session runs as a job to the cells run-session gives.
TEST_F(SampleSessionsTest, AnImportedSessionTextHoldsTheVariablesRunSessionReadsAndRunsToItsCells) {
  const std::string text = SixRowListing(Path("six-rows.vs.txt"));
  ASSERT_NE(io_test::ReadAll(text).find("[Var7]\r\nName=Vital Status\r\n"), std::string::npos);
  TSession read;
  run_session::ReadSessionFile(text.c_str(), read);
  const std::vector<std::string> rows = AxisOf(read, TSessionVar::kRow);
  ASSERT_EQ(rows.size(), 6u);

  TMDISession* imported = Import(text);
  ASSERT_NE(imported, nullptr) << "the text opened no session window";
  TMDISession& window = *imported;
  auto& survival = dynamic_cast<TSurvivalDialog&>(window.Dialog());
  survival.SelectPage(TSurvivalDialog::kTableTab);
  TTableAxisListBox& axes = survival.GetTablePage()->GetAxisTree();
  std::vector<std::string> shown;
  for (int n = 0; n < axes.GetCount("Row"); ++n) {
    shown.push_back(axes.GetVariable("Row", n));
  }
  EXPECT_EQ(shown, rows);

  ExpectCellsOfRunSession(window, text);
  EXPECT_EQ(AxisOf(survival.Session, TSessionVar::kRow), rows) << "the pages store every row variable";
  EXPECT_TRUE(ui.Done());
}

// The text form of a survival session at 5 intervals whose interval variable is still that of its 10: it imports and
// runs, as the copy that runs makes the variable again, and the program saves a text that reads again.
TEST_F(SampleSessionsTest, ASurvivalTextWithAnIntervalVariableOfOtherSettingsImportsAndRunsToRunSessionsCells) {
  std::string content = io_test::ReadAll(kSamples + "/survival-relative.vs.txt");
  const std::string ten = "Number of Intervals=10\r\n";
  ASSERT_NE(content.find(ten), std::string::npos);
  content.replace(content.find(ten), ten.size(), "Number of Intervals=5\r\n");
  ASSERT_NE(content.find("MaxValue=11\r\n"), std::string::npos);
  const std::string text = Path("five-intervals.vs.txt");
  io_test::WriteAll(text, content);

  TMDISession* imported = Import(text);
  ASSERT_NE(imported, nullptr) << "the text opened no session window";
  ExpectCellsOfRunSession(*imported, text);
  const std::string saved = Path("saved.vs.txt");
  ASSERT_TRUE(imported->Dialog().SaveSession(saved.c_str(), true));
  TSession read;
  run_session::ReadSessionFile(saved.c_str(), read);
  EXPECT_EQ(read.IntParameter(survival_parameters::kIntervalCount), 5);
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
