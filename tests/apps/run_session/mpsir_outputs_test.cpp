// The three outputs of the MP-SIR sample through run-session: the observed/expected matrix, the frequency matrix
// with its Total groups and the case listing with its event numbers, blanks and people line, and with the columns a
// run adds; and a cancelled run, which gives 55 and no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/calc/math_helpers.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_calc.h"
#include "library/drivers/cbf_file.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/apps/run_session/sample_session.h"
#include "tests/support/io_test_support.h"

namespace {

using run_session_test::ProgramRun;
using run_session_test::RunProgram;

TSession SampleSession() {
  return run_session_test::ReadSample("mpsir.vm");
}

// A calculated variable of the MP-SIR table page.
TSessionVar Calculated(const char* name, int32_t dimension,
                       const std::vector<std::pair<const char*, const char*>>& groups) {
  TSessionVar variable(name, dimension, 255, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kCalculated);
  for (const auto& [label, value] : groups)
    variable.AddFormat(label, value, nullptr);
  return variable;
}

// Leaves the table's variables out of a frequency or case-listing session.
void DropTable(TSession& session) {
  for (const char* name : {"Sex", "Attained Calendar Year", "Attained Age", "Latency"}) {
    session.GetVariable(name)->SetDimension(TSessionVar::kNotApplicable);
  }
}

class MPSIROutputTest : public ::testing::Test {
 protected:
  ProgramRun Run(const TSession& session, const std::string& name) {
    const std::string path = folder_.Path(name.c_str());
    EXPECT_TRUE(session.WriteFile(path.c_str()));
    return RunProgram(RUN_SESSION_PROGRAM, {path, "--out", Result(), "--cells", Cells()}, folder_.Path());
  }
  std::string Result() const { return folder_.Path("result"); }
  std::string Cells() const { return folder_.Path("cells.tsv"); }
  io_test::TempDir folder_;
};

TEST_F(MPSIROutputTest, TheObservedExpectedAndFrequencyMatricesCarryTheirPageKinds) {
  TSession frequency = SampleSession();
  frequency.SetParameter(mpsir_parameters::kOutputTableType, SIRCalc::kFrequencyOutput);
  // Specific events counted instead of the index records alone.
  frequency.SetParameter(mpsir_parameters::kIndexOnlyForFrequency, 0);
  frequency.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
  frequency.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1");
  DropTable(frequency);
  frequency.GetVariable("Sex")->SetDimension(TSessionVar::kAltColumn);
  frequency.AddVariable(Calculated("Event Number", TSessionVar::kAltRow, {{"Event 1", "1"}}));
  for (const auto& [session, pageKind] : {std::pair{SampleSession(), 0x40}, std::pair{frequency, 0x80}}) {
    const ProgramRun run = Run(session, "mpsir.vm");
    ASSERT_EQ(run.status, 0) << run.errors;
    TSession read;
    VellMatrix3 matrix;
    ASSERT_TRUE(ReadMatrixFile(Result().c_str(), read, matrix));
    const VellMatrix2& page = *matrix.GetPage(0);
    EXPECT_EQ(page.GetFlags(), pageKind);
    // A column's flag width is the most flag characters any of its cells carries on any page.
    for (int32_t column = 0; column < page.GetNumColLabels(); ++column) {
      int32_t widest = 0;
      for (int32_t p = 0; p < matrix.GetNumPages(); ++p) {
        const VellMatrix2& cells = *matrix.GetPage(p);
        for (int32_t row = 0; row < cells.GetNumRowLabels(); ++row) {
          widest = std::max<int32_t>(widest, CountFlagBits(cells.GetElementFlags(row, column)));
        }
      }
      const VellMatrix2& last = *matrix.GetPage(matrix.GetNumPages() - 1);
      EXPECT_EQ(last.GetColLabel(column)->GetType(), widest) << column;
    }
    if (pageKind == 0x80) {
      // The persons' first events by sex, and in the Total row of "Event Number" the same counts.
      ASSERT_EQ(page.GetNumRowLabels(), 2);
      EXPECT_STREQ(page.GetRowLabel(1)->GetLabel(0), "Total");
      EXPECT_GT(page.GetNumber(0, 0), 0);
      EXPECT_EQ(page.GetNumber(1, 0), page.GetNumber(0, 0));
      EXPECT_EQ(page.GetNumber(1, 1), page.GetNumber(0, 1));
    }
  }
}

TEST_F(MPSIROutputTest, TheCaseListingNumbersEachPersonsRecords) {
  TSession listing = SampleSession();
  listing.SetParameter(mpsir_parameters::kOutputTableType, SIRCalc::kCaseListingOutput);
  // The first malignant primary as the index tumour: records before it are listed too.
  listing.SetParameter(mpsir_parameters::kIndexTumorRule, 3);
  DropTable(listing);
  listing.AddVariable(Calculated("Event Number", TSessionVar::kCaseListing, {}));
  listing.AddVariable(Calculated("Sequence Number (Calculated)", TSessionVar::kCaseListing, {}));
  listing.AddVariable(Calculated("Months Since Index (Calculated)", TSessionVar::kCaseListing, {}));
  listing.AddVariable(Calculated("Reason for Exit", TSessionVar::kCaseListing,
                                 {{"Lost to Follow-up", "1"},
                                  {"Death", "2"},
                                  {"End of Study", "3"},
                                  {"Event Checked for Display", "4"},
                                  {"Any Event in Rate File", "5"},
                                  {"Early Exit Point", "6"},
                                  {"Death (Non-Event)", "7"}}));
  listing.AddVariable(Calculated("Person Time Years (Calculated)", TSessionVar::kCaseListing, {}));
  const ProgramRun run = Run(listing, "listing.vm");
  ASSERT_EQ(run.status, 0) << run.errors;
  TSession read;
  CBFFile table;
  ASSERT_EQ(ReadCaseListMatrixHeader(Result().c_str(), read, table), kCaseListOpened);
  const std::string information = table.GetInformation().GetCString();
  table.Close();
  EXPECT_NE(information.find("<|Number of people:  "), std::string::npos) << information;
  // Columns: patient ID, record number, then the event variable and the listing variables in order.
  std::map<std::pair<int, int>, std::string> cells;
  std::istringstream lines(io_test::ReadAll(Cells()));
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page, row, column, value;
    fields >> page >> row >> column >> value;
    cells[{std::stoi(row), std::stoi(column)}] = value;
    rows = std::max(rows, std::stoi(row) + 1);
  }
  const auto cell = [&cells](int row, int column) { return cells[std::pair{row, column}]; };
  std::map<std::string, int> numbers;
  int exits = 0;
  for (int row = 0; row < rows; ++row) {
    const std::string number = cell(row, 3);
    ++numbers[number];
    const bool exit = cell(row, 6) != "0";
    exits += exit ? 1 : 0;
    // Person-years and the reason for exit come together, on the record where follow-up ends.
    EXPECT_EQ(cell(row, 7) != ".", exit) << row;
    if (number == "251" || number == "252") {
      EXPECT_EQ(cell(row, 5), ".") << row;
    }
    if (number == "1") {
      EXPECT_NE(cell(row, 5), ".") << row;
    }
  }
  EXPECT_GT(numbers["250"], 0);
  EXPECT_GT(numbers["251"], 0);
  EXPECT_GT(numbers["252"], 0);
  EXPECT_GT(numbers["1"], 0);
  EXPECT_EQ(numbers["254"], 0) << "the events are the records' own diagnoses";
  EXPECT_EQ(exits, numbers["252"]);
  const std::string people = "Number of people:  ";
  const size_t at = information.find(people);
  EXPECT_EQ(information.substr(at + people.size(), information.find("<|", at) - at - people.size())
                .find_first_not_of("0123456789, "),
            std::string::npos);
}

// The sample's text form made a case listing: none of its table variables is a listing column, and the listing is
// the one the program's run lists beside the chosen columns, with each record's place among the person's records
// labelled as the database labels it.
TEST_F(MPSIROutputTest, TheSamplesTextFormAsACaseListingListsAndExportsWhatARunAdds) {
  std::string text = io_test::ReadAll(std::string(ORBALUX_SAMPLES) + "/mpsir.vm.txt");
  const std::string standard = "Output Table Type=0 (Standard)";
  ASSERT_NE(text.find(standard), std::string::npos);
  text.replace(text.find(standard), standard.size(), "Output Table Type=1 (Case Listing)");
  const std::string path = folder_.Path("listing.vm.txt");
  { std::ofstream(path) << text; }
  const std::string data = folder_.Path("listing.txt");
  const ProgramRun run = RunProgram(RUN_SESSION_PROGRAM, {path, "--export", data}, folder_.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> columns;
  std::istringstream dictionary(io_test::ReadAll(folder_.Path("listing.dic")));
  const std::regex name(R"(^Var\d+Name=(.*)\r?$)");
  for (std::string line; std::getline(dictionary, line);) {
    std::smatch found;
    if (std::regex_match(line, found, name)) {
      columns.push_back(found[1]);
    }
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"Patient ID", "Record Number", "Primary Site (Event Variable)",
                                               "Age at Diagnosis", "Vital Status", "Month of Diagnosis",
                                               "Year of Diagnosis", "Month of Last Contact", "Year of Last Contact",
                                               "Event Number", "Reason for Exit", "Sequence Number (Calculated)",
                                               "Age at Event in Months (Calculated)", "Months Since Index (Calculated)",
                                               "Person Time Years (Calculated)"}));
  std::istringstream records(io_test::ReadAll(data));
  std::string first;
  ASSERT_TRUE(std::getline(records, first));
  std::istringstream fields(first);
  std::string person;
  std::string order;
  std::getline(fields, person, '\t');
  std::getline(fields, order, '\t');
  EXPECT_EQ(order, "Record 1");
}

// Records the progress texts and cancels the calculation when the record pass starts.
class CancelInPass : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    if (calc != nullptr && std::string(progress.text).rfind("Processing selected cases", 0) == 0)
      calc->Cancel();
  }
  TCalc* calc = nullptr;
};

TEST_F(MPSIROutputTest, ACancelInTheRecordPassGives55AndNoOutput) {
  const TSession session = SampleSession();
  CancelInPass sink;
  SIRCalc calc(&session, &sink);
  sink.calc = &calc;
  EXPECT_EQ(calc.Calculate(Result().c_str()), TCalc::kUserCancel);
  EXPECT_FALSE(std::filesystem::exists(Result()));
}

}  // namespace
