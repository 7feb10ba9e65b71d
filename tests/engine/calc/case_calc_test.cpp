// The case-listing calculation end to end: small case files with a scripted search and with the library's, and a
// generated registry database whose listing is checked against its case files read directly.
#include "engine/calc/case_calc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_database/registry_layout.h"
#include "engine/calc/case_list_var.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_bits.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/support/scripted_search.h"
#include "tests/support/qm_test_support.h"

namespace {

// Person ID, record order, sex, age, the statements' flag and a count.
const std::vector<cbf_test::FieldShape> kCaseFields = {{"PID", 'N', 4, 0, 1},    {"ORD", 'S', 0, 0, 0, 4},
                                                       {"SEX", 'S', 0, 0, 0, 2}, {"AGE", 'S', 0, 0, 0, 8},
                                                       {"A", 'S', 0, 0, 0, 4},   {"CNT", 'N', 4, 0, 1}};

// The one format covers the stored values 0 to 255 under a single label, so a test's small field
// values all fall inside it. The name doubles as the field name, which lets a test look a variable
// up again by the name of its field.
TSessionVar Listed(const char* name, int32_t dimension, int32_t maxValue = 255) {
  TSessionVar variable(name, dimension, maxValue, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.AddFormat("any", "0-255", nullptr);
  return variable;
}

// Records every progress update and can cancel the calculation when a text begins with a prefix, as a job window
// would from its thread.
class ProgressLog : public TCalcProgressSink {
 public:
  // Runs inside Calculate, so a Cancel made here reaches the calculation while it is still
  // working. The text is copied into a std::string, so the log does not depend on the buffer
  // behind the progress object after the call returns.
  void ShowProgress(const TJobProgress& progress) override {
    texts.emplace_back(progress.text);
    overall.push_back(progress.overallPercent);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test. The check for an empty cancelOn is needed because an empty prefix matches any
    // text and would cancel at the first update.
    if (calc != nullptr && !cancelOn.empty() && std::string(progress.text).rfind(cancelOn, 0) == 0) {
      calc->Cancel();
    }
  }
  std::vector<std::string> texts;
  std::vector<int16_t> overall;
  // Not owned. Run points it at the calculation about to start, and it stays null in a test that
  // starts one by hand without setting it, in which case nothing can be cancelled.
  TCalc* calc = nullptr;
  std::string cancelOn;
};

// Shared ground for the tests: a session with its person ID and record order fields set, a
// scripted search, and a progress log. A test fills the case table with Cases, adds variables and
// subsets to session_, starts the calculation with Run, and reads the result back with Listing.
class CaseCalcTest : public calc_test::CalcFixture {
 protected:
  CaseCalcTest() {
    // The scripted statements are matched by their text, so a subset added with the statement "A"
    // selects the records whose field A holds 1.
    search_.DefineEquals("A", "A", 1);
    search_.Define("ALL", [](QmFile&, const QmFileRecord&) { return true; });
    search_.Define("NONE", [](QmFile&, const QmFileRecord&) { return false; });
    session_.SetSpecialString(special_strings::kPersonIdVars, "PID");
    session_.SetSpecialString(special_strings::kRecordOrderVar, "ORD");
  }

  // The values of a row follow the order of kCaseFields: PID, ORD, SEX, AGE, A, CNT. The table
  // must be added before the calculation runs, and its files share the test's directory with the
  // output.
  void Cases(const calc_test::Rows& rows) {
    session_.AddFile(TVellFile::kCase, Table("cases", kCaseFields, rows).c_str());
  }
  int32_t Run(TCaseCalc& calc) {
    calc.SetSearch(search_);
    // Set before Calculate, since the progress updates that may cancel arrive during that call.
    log_.calc = &calc;
    return calc.Calculate(Output().c_str());
  }
  // One fixed path for the whole test, so a test that calculates more than once has to close and
  // remove the table between rounds.
  std::string Output() const { return dir_.Path("listing.tmp"); }
  // The output table's records, each as the values of its fields read as numbers.
  std::vector<std::vector<double>> Listing(CBFFile& file) {
    // The table is opened into the caller's file object, so the caller can go on to examine its
    // fields and information text after the rows have been read.
    calc_test::OpenHeaderlessTable(Output(), file);
    std::vector<std::vector<double>> rows;
    // Record numbers start at 1, and a result of 0 means there is no further record. An empty
    // table therefore skips the loop and gives an empty list.
    for (int32_t r = file.GotoFirstRecord(); r != 0; r = file.NextRecord()) {
      std::vector<double> row;
      for (int32_t f = 0; f < file.GetNumFields(); ++f) {
        // The getter has to suit the field's type: 'N' fields are read as numbers and the rest as
        // shorts, and both widen to double so that one row type can hold them.
        const char type = file.FieldGetInfo(f).GetType();
        const QmFileRecord& record = *file.GetCurrentRecord();
        row.push_back(type == 'N' ? record.GetNumber(static_cast<uint16_t>(f))
                                  : record.GetShort(static_cast<uint16_t>(f)));
      }
      rows.push_back(row);
    }
    return rows;
  }

  calc_test::ScriptedSearch search_;
  ProgressLog log_;
};

TEST_F(CaseCalcTest, NothingSelectedGivesATableOfItsDescriptorOnly) {
  Cases({{"1", "1", "1", "40", "0", "5"}});
  session_.AddVariable(Listed("AGE", TSessionVar::kColumn));
  session_.AddVariable(Listed("SEX", TSessionVar::kRow));
  session_.AddSubset("NONE", "NONE", TSubset::kCaseList);
  TCaseCalc calc(&session_, &log_);
  EXPECT_EQ(Run(calc), TCalc::kNoError);
  EXPECT_EQ(calc.GetWrittenRecordCount(), 0u);
  EXPECT_EQ(log_.texts.back(), "Matrix creation ended");
  EXPECT_EQ(log_.overall.back(), 100);
  // With no selected records the sorting step is passed over, so no progress text may begin with
  // "Sorting".
  EXPECT_TRUE(std::none_of(log_.texts.begin(), log_.texts.end(),
                           [](const std::string& text) { return text.rfind("Sorting", 0) == 0; }));
  CBFFile file;
  EXPECT_TRUE(Listing(file).empty());
  // Two fields although no record was written: AGE as the listed column, and SEX, which is only a
  // sort key here and so gets a field of its own.
  EXPECT_EQ(file.GetNumFields(), 2);
  // The table's side files and its temporary table are gone.
  std::vector<std::string> left = dir_.Names();
  // The input table lies in the same directory, so its files are taken out before checking that
  // the output is all that remains.
  std::erase_if(left, [](const std::string& name) { return name.rfind("cases.", 0) == 0; });
  EXPECT_EQ(left, std::vector<std::string>{"listing.tmp"});
}

TEST_F(CaseCalcTest, ListedRecordsAreSortedAndCarryTheirValues) {
  Cases({{"3", "1", "2", "60", "1", "7"},
         {"1", "1", "1", "40", "1", "5"},
         {"2", "1", "2", "50", "0", "9"},
         {"4", "1", "1", "70", "1", "6"}});
  session_.AddVariable(Listed("PID", TSessionVar::kColumn));
  session_.AddVariable(Listed("AGE", TSessionVar::kColumn));
  // Sorted by sex, a field of its own, then by age, which is listed already.
  session_.AddVariable(Listed("SEX", TSessionVar::kRow));
  // AGE adds no second field, because the sort can use the listed one. That is why the rows
  // expected below have three values and not four.
  session_.AddVariable(Listed("AGE", TSessionVar::kRow));
  session_.AddSubset("A", "A", TSubset::kCaseList);
  TCaseCalc calc(&session_, &log_);
  EXPECT_EQ(calc.CalcNumJobSteps(), 5);
  EXPECT_EQ(Run(calc), TCalc::kNoError);
  EXPECT_EQ(calc.GetSelectedRecordCount(), 3u);
  CBFFile file;
  // A = 1 leaves persons 3, 1 and 4. Sex 1 comes first with ages 40 and 70 (persons 1 and 4), then
  // sex 2 with age 60 (person 3). The last value in a row is the sex field added for sorting.
  EXPECT_EQ(Listing(file), (std::vector<std::vector<double>>{{1, 40, 1}, {4, 70, 1}, {3, 60, 2}}));
  EXPECT_STREQ(file.FieldGetInfo(2).GetUserDefined().GetCString(), "2");
  EXPECT_EQ(log_.overall.back(), 100);
  EXPECT_EQ(std::count(log_.texts.begin(), log_.texts.end(), "Sorting 3 records"), 2);
}

TEST_F(CaseCalcTest, TheSessionsStatementsRunThroughTheLibrarysSearch) {
  Cases({{"3", "1", "2", "60", "1", "7"},
         {"1", "1", "1", "40", "1", "5"},
         {"2", "1", "2", "50", "0", "9"},
         {"4", "1", "1", "70", "1", "6"}});
  session_.AddVariable(Listed("PID", TSessionVar::kColumn));
  session_.AddVariable(Listed("AGE", TSessionVar::kRow));
  session_.AddSubset("{main.A} = 1", "A", TSubset::kStdPrimary);
  session_.AddSubset("{main.AGE} >= 50", "50+", TSubset::kCaseList);
  TCaseCalc calc(&session_, &log_);
  // Run would install the scripted search, so this test calls Calculate itself and sets the log's
  // pointer by hand.
  log_.calc = &calc;
  EXPECT_EQ(calc.Calculate(Output().c_str()), TCalc::kNoError);
  CBFFile file;
  // Both statements must hold. The first keeps persons 3, 1 and 4, the second persons 3, 2 and 4,
  // which leaves 3 and 4, sorted by age as 60 and 70.
  EXPECT_EQ(Listing(file), (std::vector<std::vector<double>>{{3, 60}, {4, 70}}));
}

// The set-up refuses a field the listing reads and the case files lack, naming the key that names it.
TEST_F(CaseCalcTest, AFieldNotInTheDataIsRefusedNamingItsKey) {
  Cases({{"1", "1", "1", "40", "1", "5"}});
  session_.AddVariable(Listed("NOSUCH", TSessionVar::kColumn));
  TCaseCalc calc(&session_, &log_);
  EXPECT_EQ(qm_test::RaisedMessage([&] { Run(calc); }),
            "Invalid File - \"BaseName\" in section [Var1] is not a field of the case files, which the listing reads: "
            "\"NOSUCH\"");
  // The refused variable has to go first, or the second calculation would stop on it again and
  // never reach the person ID fields.
  session_.RemoveAllVariables();
  session_.SetParameter(case_listing_parameters::kPersonShading, 1);
  // The string names two fields parted by "~". PID exists in the case files, so the message must
  // single out NOSUCH while still quoting the whole value.
  session_.SetSpecialString(special_strings::kPersonIdVars, "PID~NOSUCH");
  session_.AddVariable(Listed("AGE", TSessionVar::kColumn));
  TCaseCalc personIds(&session_, &log_);
  EXPECT_EQ(qm_test::RaisedMessage([&] { Run(personIds); }),
            "Invalid File - \"Person ID Vars~25\" in section [SpecialStrings] is not fields of the case files, by "
            "which the listing shades the records of each person (its field \"NOSUCH\" is none): \"PID~NOSUCH\"");
}

TEST_F(CaseCalcTest, CancellingDuringExtractionGivesFiftyFive) {
  calc_test::Rows rows;
  for (int i = 0; i < 40; ++i) {
    rows.push_back({std::to_string(i), "1", "1", "40", "1", "5"});
  }
  Cases(rows);
  session_.AddVariable(Listed("AGE", TSessionVar::kColumn));
  TCaseCalc calc(&session_, &log_);
  // The first text beginning with "Extracting" triggers the cancel, so the calculation ends before
  // all 40 records have been written, as the last check confirms.
  log_.cancelOn = "Extracting";
  EXPECT_EQ(Run(calc), TCalc::kUserCancel);
  EXPECT_EQ(log_.texts.back(), "ERROR:  User cancel");
  EXPECT_LT(calc.GetWrittenRecordCount(), 40u);
}

// A search whose selection holds a record the file does not have.
class ForeignSelectionSearch : public TCalcSearch {
 public:
  void Search(QmFile& file, const char*, QmFile*, const std::vector<std::string>&, QmProgressInterface&) override {
    QmSet& selection = file.GetSystemSet();
    // For the test's file of one record, the set is reset for 1 + 5 = 6 records and record 1 + 3 =
    // 4 is selected. The selection is thus not empty, yet none of the file's own records is in it.
    selection.Reset(file.GetNumRecords() + 5, false);
    selection.SelectRecord(file.GetNumRecords() + 3, true);
  }
};

TEST_F(CaseCalcTest, ASelectionWithoutAFirstRecordGivesFifty) {
  Cases({{"1", "1", "1", "40", "1", "5"}});
  session_.AddVariable(Listed("AGE", TSessionVar::kColumn));
  session_.AddSubset("A", "A", TSubset::kCaseList);
  TCaseCalc calc(&session_, &log_);
  ForeignSelectionSearch foreign;
  // Set directly because Run would replace it with the scripted search.
  calc.SetSearch(foreign);
  EXPECT_EQ(calc.Calculate(Output().c_str()), TCalc::kInvalidSearch);
  EXPECT_EQ(log_.texts.back(), "ERROR:  Invalid search");
}

TEST_F(CaseCalcTest, ConsecutiveRecordsOfAPersonShareTheAlternationBit) {
  Cases({{"7", "1", "1", "40", "1", "5"},
         {"7", "2", "1", "41", "1", "5"},
         {"8", "1", "2", "42", "1", "5"},
         {"9", "1", "1", "43", "1", "5"},
         {"9", "2", "1", "44", "1", "5"}});
  session_.AddVariable(Listed("AGE", TSessionVar::kColumn));
  session_.AddSubset("ALL", "ALL", TSubset::kCaseList);
  session_.AddTitleLine("Cases");
  // The expected information text shows how the footnote is flattened: the line break becomes "; "
  // and the tab disappears, giving "First line; Secondline". The title stands before the "<| "
  // mark.
  session_.SetSpecialString(special_strings::kFootnote, "First line\r\nSecond\tline");
  session_.SetParameter(case_listing_parameters::kSelectionType, 1);
  session_.SetParameter(case_listing_parameters::kSelectionOperator, 3);
  session_.SetParameter(case_listing_parameters::kPersonSelectionType, 3);
  session_.SetParameter(case_listing_parameters::kPersonShading, 1);
  TCaseCalc calc(&session_, &log_);
  EXPECT_EQ(Run(calc), TCalc::kNoError);
  EXPECT_EQ(calc.GetPersonCount(), 3);
  CBFFile file;
  EXPECT_EQ(Listing(file).size(), 5u);
  EXPECT_STREQ(file.GetInformation().GetCString(), "Cases<| First line; Secondline Number of people: 3");
  // The bit starts at 1 and flips when the person ID changes: person 7 has 1, 1, person 8 has 0,
  // and person 9 has 1, 1. Two neighbouring persons thus never share a value.
  EXPECT_EQ(calc_test::AlternationBits(file), (std::vector<uint32_t>{1, 1, 0, 1, 1}));
}

TEST_F(CaseCalcTest, MergedVariablesStoreTheirGroupOrOtherOrMissing) {
  Cases({{"1", "1", "1", "40", "1", "5"}, {"2", "1", "1", "40", "0", "5"}});
  for (const bool addOther : {true, false}) {
    // A fresh copy for each round, so the variables added in the first do not carry over into the
    // second.
    TSession session = session_;
    const TSessionVar merged = calc_test::Merged("Group", TSessionVar::kColumn, addOther, {{"In A", "A"}});
    session.AddVariable(merged);
    // A merged sort variable that is not listed gets a field of its own, marked sort only.
    TSessionVar sorted = merged;
    sorted.SetName("Sorted group");
    sorted.SetDimension(TSessionVar::kRow);
    session.AddVariable(sorted);
    TCaseCalc calc(&session, &log_);
    EXPECT_EQ(Run(calc), TCalc::kNoError);
    CBFFile file;
    const std::vector<std::vector<double>> listing = Listing(file);
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0][0], 0);
    // The first record has A = 1 and falls in group 0. The second has A = 0 and fits no group:
    // with an "other" group it gets the next index, 1, and without one the value 2140000000 that
    // stands for missing.
    EXPECT_EQ(listing[1][0], addOther ? 1 : 2140000000);
    EXPECT_STREQ(file.FieldGetInfo(1).GetUserDefined().GetCString(), "-1");
    // This session has no title, so the information text opens with the three characters "<| " and
    // the note begins at offset 3. Without an "other" group the note must be absent.
    EXPECT_EQ(std::string(file.GetInformation().GetCString()).find("[OTHER] is calculated at run time."),
              addOther ? 3 : std::string::npos);
    // Closed before removal, since some platforms refuse to delete an open file, and the next
    // round writes to the same path.
    file.Close();
    std::filesystem::remove(Output());
  }
}

TEST_F(CaseCalcTest, TheCountVariableShowsTheDecimalsOfItsDivisor) {
  Cases({{"1", "1", "1", "40", "1", "12345"}});
  session_.SetSpecialString(special_strings::kCountVar, "CNT");
  session_.AddVariable(Listed("CNT", TSessionVar::kColumn));
  // The stored count is 12345 in both rounds. Three decimals give 12345 / 1000 = 12.345, and six
  // give 12345 / 1000000 = 0.012345, although the divisor parameter is 1 in that second round.
  for (const auto& [divisor, dataType, decimals, text] :
       std::vector<std::tuple<int, int, int, std::string>>{{1000, 0, 3, "12.345"}, {1, 3, 6, "0.012345"}}) {
    TSession session = session_;
    session.SetParameter(case_listing_parameters::kPopulationDivisor, divisor);
    session.SetPrimaryDataType(dataType);
    TCaseCalc calc(&session, &log_);
    EXPECT_EQ(Run(calc), TCalc::kNoError);
    CBFFile file;
    calc_test::OpenHeaderlessTable(Output(), file);
    file.GotoRecord(1);
    TCaseListVar column;
    column.Setup(file.FieldGetInfo(0), session.GetVariable("CNT"), session.GetVariable("CNT"), false);
    QmString shown;
    EXPECT_EQ(std::string(column.GetValueText(*file.GetCurrentRecord(), shown)), text) << divisor;
    // The field's divisor must be ten to the number of decimals, here 1000 and 1000000. The cast
    // to a reference throws if the field is of another class, which fails the test.
    EXPECT_EQ(dynamic_cast<const CBFField&>(file.FieldGetInfo(0)).GetDivisor(),
              static_cast<int32_t>(std::pow(10, decimals)));
    file.Close();
    std::filesystem::remove(Output());
  }
}

// A listing of a generated database: every case once, in the order of its sort keys, with the values its case
// files hold.
TEST_F(CaseCalcTest, AGeneratedDatabaseIsListedWhole) {
  namespace registry = synthetic_registry;
  registry::RegistryDatabaseOptions options;
  options.folder = dir_.Path("registry");
  options.cases = 400;
  // A fixed seed makes the generator's choices repeatable from run to run.
  options.seed = 5;
  registry::WriteRegistryDatabase(options);
  TSession session(statistic_codes::kCaseListing);
  using Key = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  // Filled from the case files without the calculation, so the listing is compared with an
  // independent reading of the same data.
  std::vector<Key> expected;
  for (const char* name : registry::kCaseFileNames) {
    const std::string path = options.folder + "/" + name + ".cbf";
    session.AddFile(TVellFile::kCase, path.c_str());
    CBFFile cases(path.c_str(), QM_IO_READ, nullptr, (options.folder + "/" + registry::kCaseHeader).c_str());
    for (int32_t r = cases.GotoFirstRecord(); r != 0; r = cases.NextRecord()) {
      const QmFileRecord& record = *cases.GetCurrentRecord();
      // Year, sex, patient and age, in the order in which the columns are added below. The two
      // orders must stay alike, because the listed keys are built from column positions 0 to 3.
      expected.emplace_back(record.GetShort(registry::kYearOfDiagnosis), record.GetShort(registry::kSex),
                            static_cast<int32_t>(record.GetNumber(registry::kPatientId)),
                            record.GetShort(registry::kAgeAtDiagnosis));
    }
  }
  session.AddFile(TVellFile::kCaseHeader, (options.folder + "/" + registry::kCaseHeader).c_str());
  for (const registry::CaseField field :
       {registry::kYearOfDiagnosis, registry::kSex, registry::kPatientId, registry::kAgeAtDiagnosis}) {
    session.AddVariable(Listed(registry::CaseFieldName(field), TSessionVar::kColumn));
  }
  // Age is listed but is not a sort key, so records that agree in the other three may appear in
  // any order of age.
  for (const registry::CaseField field : {registry::kYearOfDiagnosis, registry::kSex, registry::kPatientId}) {
    session.AddVariable(Listed(registry::CaseFieldName(field), TSessionVar::kRow));
  }
  TCaseCalc calc(&session, &log_);
  EXPECT_EQ(Run(calc), TCalc::kNoError);
  CBFFile file;
  std::vector<Key> listed;
  for (const std::vector<double>& row : Listing(file)) {
    listed.emplace_back(row[0], row[1], row[2], row[3]);
  }
  ASSERT_EQ(listed.size(), 400u);
  // Copied while the rows are still in the order of the listing. Zeroing the age makes records
  // with equal sort keys compare equal; otherwise ages 70 and then 60 for one patient in one year
  // would count as out of order.
  std::vector<Key> sortedKeys = listed;
  for (Key& key : sortedKeys) {
    std::get<3>(key) = 0;
  }
  EXPECT_TRUE(std::is_sorted(sortedKeys.begin(), sortedKeys.end()));
  // The order has been checked above, so both lists are now sorted by the full key and compared as
  // collections. A case that is missing, repeated or altered makes them differ.
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
}

}  // namespace
