// A selection on a field of the linked patients' database, made in the statement editor of the Selection page of
// every kind that offers one, selects the cases of those patients: the page stores the statement on the statement
// of case fields, with "File Link Type" 1 (Search) and the linked database's file, and the program's Execute,
// run-session finding the database from the saved text and run-session given the database's folder for the saved
// record give the same cells. Those are the cells of the sample selecting the same patients by their Patient ID, listed
// here from the database's CSV copies; a crude rate and a frequency count the cases counted here from those copies; the
// rates, frequencies and prevalence count fewer cases than the sample's, over the same populations. The population
// passes relate no record to the patients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/search_dlg.h"
#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/common/population_selection_page.h"
#include "client/sessionui/common/selection_page.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_selection_page.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_variants.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using S = TSearchDlg;

// The field of the linked database the statements select on, its category in the statement editor, and the label
// and code of the value chosen.
constexpr const char* kCategory = "Patient Characteristics";
constexpr const char* kField = "Marital Status";
constexpr const char* kLabel = "Single";
constexpr const char* kCode = "1";

// The rows of a CSV copy of a data file of the sample database, each value under its column's name.
using TCsvRow = std::map<std::string, std::string>;

std::vector<TCsvRow> ReadCsv(const std::string& name) {
  std::ifstream csv(kSamples + "/database/" + name);
  const auto split = [](const std::string& line) {
    std::vector<std::string> values;
    std::istringstream fields(line);
    for (std::string value; std::getline(fields, value, ',');) {
      values.push_back(value);
    }
    return values;
  };
  std::string line;
  std::getline(csv, line);
  const std::vector<std::string> names = split(line);
  std::vector<TCsvRow> rows;
  while (std::getline(csv, line)) {
    const std::vector<std::string> values = split(line);
    TCsvRow& row = rows.emplace_back();
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
      row[names[i]] = values[i];
    }
  }
  EXPECT_FALSE(rows.empty()) << name;
  return rows;
}

// The patients of the chosen marital status, and the cases of the sample database that are theirs.
struct TLinkedCases {
  std::vector<std::string> patients;
  std::vector<TCsvRow> cases;
};

const TLinkedCases& LinkedCases() {
  static const TLinkedCases linked = [] {
    TLinkedCases made;
    for (const TCsvRow& patient : ReadCsv("patients.csv")) {
      if (patient.at(kField) == kCode) {
        made.patients.push_back(patient.at("Patient ID"));
      }
    }
    const std::set<std::string> patients(made.patients.begin(), made.patients.end());
    for (const char* file : {"cases1.csv", "cases2.csv"}) {
      for (TCsvRow& row : ReadCsv(file)) {
        if (patients.contains(row.at("Patient ID"))) {
          made.cases.push_back(std::move(row));
        }
      }
    }
    return made;
  }();
  return linked;
}

int Value(const TCsvRow& row, const char* column) {
  return std::stoi(row.at(column));
}

// The count cells of a result, (row, column) -> count, as counted here from the CSV copies.
using TCounts = std::map<std::pair<int, int>, int64_t>;

// Crude rates by sex and race: the count (column 4) of row (sex - 1) x 3 + race - 1, over the cases the session's
// standard selections keep: malignant behaviour, a known age (0 to 110), male or female, in the limited-use database.
TCounts CrudeRateCounts() {
  TCounts counts;
  for (const TCsvRow& row : LinkedCases().cases) {
    const int age = Value(row, "Age at Diagnosis");
    const int sex = Value(row, "Sex");
    if (Value(row, "Behavior") == 3 && age >= 0 && age <= 110 && (sex == 1 || sex == 2) &&
        Value(row, "Limited-Use Case") == 1) {
      ++counts[{(sex - 1) * 3 + Value(row, "Race") - 1, 4}];
    }
  }
  return counts;
}

// The frequency by year of diagnosis and sex: row year - 1992 of the single years, the count of the male cases in
// column 0 and of the female in column 3; every case (the session selects nothing else).
TCounts FrequencyCounts() {
  TCounts counts;
  for (const TCsvRow& row : LinkedCases().cases) {
    ++counts[{Value(row, "Year of Diagnosis") - 192, Value(row, "Sex") == 1 ? 0 : 3}];
  }
  return counts;
}

// The value of each of the cells counted, from a result's cell lines (page, row, column, value, flags).
TCounts CellsAt(const std::string& cells, const TCounts& counted) {
  TCounts found;
  std::istringstream lines(cells);
  for (std::string line; std::getline(lines, line);) {
    int page = 0;
    int row = 0;
    int column = 0;
    double value = 0;
    if ((std::istringstream(line) >> page >> row >> column >> value) && counted.contains({row, column})) {
      found[{row, column}] = static_cast<int64_t>(value);
    }
  }
  return found;
}

// The sum of a column's cells over every row and page of a result's cell lines.
double ColumnSum(const std::string& cells, int column) {
  double sum = 0;
  std::istringstream lines(cells);
  for (std::string line; std::getline(lines, line);) {
    int page = 0;
    int row = 0;
    int at = 0;
    double value = 0;
    if ((std::istringstream(line) >> page >> row >> at >> value) && at == column) {
      sum += value;
    }
  }
  return sum;
}

// A kind whose Selection page offers the fields of the linked database: a sample of it, the page's tab and the
// Edit... button of the statement that takes them, the subset type the page stores that statement under (as the text
// form writes it), the warnings its run shows, the column of its result that counts cases (-1: none) and the count
// cells counted here (none: not counted).
struct TLinkedKind {
  const char* sample;
  int tab;
  int editId;
  const char* subsetType;
  std::vector<TBoxOnTheWay> warnings = {};
  int countColumn = -1;
  TCounts (*counted)() = nullptr;
};

void PrintTo(const TLinkedKind& kind, std::ostream* out) {
  *out << kind.sample;
}

// The prevalence sample's own warnings: Sex on the table is no cohort field, nor is the age of the age adjustment.
const std::vector<TBoxOnTheWay> kPrevalenceWarnings = {
    {"The following variable:\n\nSex <Table tab>\n\nmight not be represented", true},
    {"The Age variable,  \"Age at Diagnosis\", might not be\nrepresented", true}};

class LinkedSelectionTest : public PreRunVariantsTest, public ::testing::WithParamInterface<TLinkedKind> {
 protected:
  LinkedSelectionTest() { RegisterDictionaryTemplates(); }

  // run-session's cells of the session, with the further arguments; empty after a failure.
  static std::string RunSessionCells(const std::string& session, std::vector<std::string> more = {}) {
    const io_test::TempDir folder;
    std::vector<std::string> arguments = {session, "--cells", folder.Path("cells.tsv")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
    EXPECT_EQ(run.status, 0) << session << ": " << run.errors;
    return run.status == 0 ? io_test::ReadAll(folder.Path("cells.tsv")) : std::string();
  }
};

TEST_P(LinkedSelectionTest, ASelectionOnTheLinkedDatabaseSelectsThePatientsCasesOnEveryRoad) {
  const TLinkedKind& kind = GetParam();
  const io_test::TempDir folder;
  TMDISession& window = Open(kind.sample);
  ASSERT_TRUE(window.Dialog().SelectPage(kind.tab));
  TVELLPage* page = window.Dialog().CurrentPage();
  ASSERT_NE(page, nullptr);
  ui.ExpectDialog("SEARCH", [](TDialogDriver& editor) {
    editor.ClickTreeItem(S::kTreeId, {kCategory, kField});
    const std::vector<std::string> values = editor.GetItems(S::kValuesId);
    const auto label = std::find(values.begin(), values.end(), kLabel);
    ASSERT_NE(label, values.end()) << kLabel;
    editor.SelectItems(S::kValuesId, {static_cast<int>(label - values.begin())});
    editor.Click(S::kOkId);
  });
  TDialogDriver(*page).Click(kind.editId);
  EXPECT_TRUE(ui.Done());

  const std::string text = folder.Path(std::string(kind.sample) + ".txt");
  const std::string record = folder.Path(kind.sample);
  ASSERT_TRUE(window.Dialog().SaveSession(text.c_str(), true));
  ASSERT_TRUE(window.Dialog().SaveSession(record.c_str(), false));
  const std::string saved = io_test::ReadAll(text);
  EXPECT_NE(
      saved.find("Type=" + std::string(kind.subsetType) + "\r\nLine1=\" {link." + kField + "} = " + kCode + "\"\r\n"),
      std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\r\nFile Link Type=1 (Search)\r\n"), std::string::npos);
  EXPECT_NE(saved.find("=11 (Related)\r\n"), std::string::npos) << "the linked database's file";

  AnswerBoxesOnTheWay(kind.warnings);
  const std::string program = Run(window);
  EXPECT_TRUE(ui.Done());
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(FirstDifference(program, RunSessionCells(text)), "") << "found from the session's case file";
  EXPECT_EQ(FirstDifference(program, RunSessionCells(record, {"--data", kSamples + "/database"})), "") << "with --data";

  // The same patients selected by their Patient ID on the case files alone.
  std::string patients;
  for (const std::string& patient : LinkedCases().patients) {
    patients += (patients.empty() ? "" : ",") + patient;
  }
  const std::string byId = "{main.Patient ID}=" + patients;
  const std::string listed = EditedSession({{kind.sample, "Subset+", kind.subsetType, byId.c_str()}}, folder);
  EXPECT_EQ(FirstDifference(program, RunSessionCells(listed)), "") << "the patients listed by their Patient ID";
  EXPECT_NE(FirstDifference(program, RunSessionCells(kSamples + "/" + kind.sample)), "") << "the sample's own";

  if (kind.countColumn >= 0) {
    EXPECT_LT(ColumnSum(program, kind.countColumn),
              ColumnSum(RunSessionCells(kSamples + "/" + kind.sample), kind.countColumn))
        << "fewer cases than the sample's";
  }
  if (kind.counted != nullptr) {
    const TCounts counted = kind.counted();
    EXPECT_EQ(CellsAt(program, counted), counted);
  }
  CloseSessionWindows();
}

// A session text that selects on the linked database under another file link type than the page stores: without one
// the program's store raises the type and adds the linked database's file before it runs, and run-session's copy that
// runs does alike; with both search and table it runs as it is. The cells are those of the page's session.
TEST_F(LinkedSelectionTest, ATextWithAnotherFileLinkTypeRunsAsTheProgramStoresIt) {
  const std::string statement = "{link." + std::string(kField) + "}=" + kCode;
  struct Case {
    const char* sample;
    const char* subsetType;
    const char* linkType;
  };
  for (const Case& c : {Case{"crude-rates.vi", "2 (Secondary)", "0 (None)"},
                        Case{"crude-rates.vi", "2 (Secondary)", "3 (Both Search and Table)"},
                        Case{"survival-relative.vs", "4 (Survival)", "0 (None)"}}) {
    const std::string sample = c.sample;
    SCOPED_TRACE(sample + " " + c.linkType);
    const io_test::TempDir folder;
    const std::string path = EditedSession(
        {{c.sample, "Subset+", c.subsetType, statement.c_str()}, {nullptr, "Flags", "File Link Type", c.linkType}},
        folder);
    ASSERT_TRUE(Client().OpenFile(path));
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    const std::string program = Run(*window);
    EXPECT_TRUE(ui.Done());
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(FirstDifference(program, RunSessionCells(path)), "");
    EXPECT_EQ(FirstDifference(program, RunSessionCells(path, {"--data", kSamples + "/database"})), "");
    if (sample == "crude-rates.vi") {
      const TCounts counted = CrudeRateCounts();
      EXPECT_EQ(CellsAt(program, counted), counted);
    }
    CloseSessionWindows();
  }
}

// A session saved with a selection on the linked database, run over a database whose link variable neither its case
// files nor the linked database's hold, is refused alike before any record is read, naming the special string the
// database gives the session, where the rates ended "ERROR:  Invalid search" and the other kinds named only the field.
TEST_F(LinkedSelectionTest, ALinkVariableTheFilesLackIsRefusedAlike) {
  const std::string refusal =
      "Invalid File - \"Link Vars~42\" in section [SpecialStrings] is not fields of both the case files and the file "
      "related to them, by which a selection finds the related record of each case: \"No Such Link\"";
  const std::string statement = "{link." + std::string(kField) + "}=" + kCode;
  for (const auto& [sample, type] :
       {std::pair{"crude-rates.vi", "2 (Secondary)"}, std::pair{"prevalence.vp", "2 (Secondary)"},
        std::pair{"survival-relative.vs", "4 (Survival)"}, std::pair{"case-listing.vl", "5 (CaseList)"}}) {
    SCOPED_TRACE(sample);
    std::vector<session_edit::Edit> edits = UseDatabaseCopy(sample, {{"LinkFields1", "No Such Link"}});
    edits.push_back({nullptr, "Subset+", type, statement.c_str()});
    edits.push_back({nullptr, "Flags", "File Link Type", "1 (Search)"});
    const io_test::TempDir folder;
    const std::string path = EditedSession(edits, folder);
    ASSERT_TRUE(Client().OpenFile(path));
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    // The store leaves out the link variable, which the database has no format of.
    ui.ExpectBox("ERROR:\n\nUnable to locate format 'No Such Link'. \n\nIt will not be included in session.", "Table")
        .Answer(IDOK);
    if (std::string(sample) == "prevalence.vp") {
      AnswerBoxesOnTheWay(kPrevalenceWarnings);
    }
    ui.ExpectBox("ALERT:\n\n" + refusal, "Execute").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
    window->DoCommand(TMDISession::kExecuteCommand);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
    ExpectRefusedOnBothRoads(path, folder.Path(), refusal);
  }
}

constexpr const char* kCaseStatement = "2 (Secondary)";

INSTANTIATE_TEST_SUITE_P(
    EveryKindWhosePageOffersOne, LinkedSelectionTest,
    ::testing::Values(
        TLinkedKind{"crude-rates.vi",
                    TRateDialog::kSelectionTab,
                    TPopulationSelectionPage::kEditCaseId,
                    kCaseStatement,
                    {},
                    4,
                    CrudeRateCounts},
        TLinkedKind{"age-adjusted-trends.vi", TRateDialog::kSelectionTab, TPopulationSelectionPage::kEditCaseId,
                    kCaseStatement},
        TLinkedKind{"referent-rates.vi", TRateDialog::kSelectionTab, TPopulationSelectionPage::kEditCaseId,
                    kCaseStatement},
        TLinkedKind{"frequency.vf",
                    TFreqDialog::kSelectionTab,
                    TSelectionPage::kEditMainId,
                    kCaseStatement,
                    {},
                    6,
                    FrequencyCounts},
        TLinkedKind{"prevalence.vp", TPrevDialog::kSelectionTab, TPopulationSelectionPage::kEditCaseId, kCaseStatement,
                    kPrevalenceWarnings, 1},
        TLinkedKind{"survival-relative.vs", TSurvivalDialog::kSelectionTab, TSrvSelectionPage::kEditId, "4 (Survival)"},
        TLinkedKind{"case-listing.vl", TCaseListDialog::kSelectionTab, TSelectionPage::kEditMainId, "5 (CaseList)"},
        TLinkedKind{"mpsir.vm", TSIRDialog::kSelectionTab, TSIRSelectionPage::kEditId, "11 (MPSIR)"}));

}  // namespace
}  // namespace session_test
