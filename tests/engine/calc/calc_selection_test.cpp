// Selection: statements through the calculation's search, person selection, take-first-match, the group record sets
// of merged variables and the index check, on small CBF files with a scripted search and with the library's search run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_index.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/support/scripted_search.h"
#include "tests/support/qm_test_support.h"

namespace {

// Person ID, record order, the main statement's flag and the additional statement's flag.
const std::vector<cbf_test::FieldShape> kPersonFields = {
    {"PID", 'N', 4, 0, 1}, {"ORD", 'S', 0, 0, 0, 4}, {"A", 'S', 0, 0, 0, 4}, {"B", 'S', 0, 0, 0, 4}};

class SelectionCalc : public TCalc {
 public:
  explicit SelectionCalc(const TSession& session) : TCalc(&session, nullptr) {}
  int32_t Calculate(const char*) override { return kNoError; }
  void AddMerged(TSessionVar& variable) {
    vars_.push_back(std::make_unique<TCalcVar>(variable));
    currentValues_.push_back(0);
    hasMergedVars_ = true;
    SetNumVars(static_cast<int16_t>(vars_.size()));
  }
};

class SelectionTest : public calc_test::CalcFixture {
 protected:
  SelectionTest() {
    search_.DefineEquals("A", "A", 1);
    search_.DefineEquals("B", "B", 1);
    session_.SetSpecialString(special_strings::kPersonIdVars, "PID");
    session_.SetSpecialString(special_strings::kRecordOrderVar, "ORD");
  }

  // The person file of the rows (PID, ORD, A, B), every record selected.
  CBFFile& Persons(const calc_test::Rows& rows) {
    file_ = std::make_unique<CBFFile>(Table("persons" + std::to_string(++tables_), kPersonFields, rows).c_str(),
                                      QM_IO_READ);
    return *file_;
  }
  static std::vector<int32_t> Selected(QmFile& file) {
    std::vector<int32_t> records;
    QmSet& selection = file.GetSystemSet();
    for (int32_t r = selection.GetNextInSet(0); r != 0; r = selection.GetNextInSet(r)) {
      records.push_back(r);
    }
    return records;
  }
  // Person selection of the main statement "A" within the records given (every record when empty).
  std::vector<int32_t> PersonSelection(CBFFile& file, int32_t comparison, int32_t n, int32_t counted, int32_t kept,
                                       const std::vector<int32_t>& preSelection, int32_t* personCount = nullptr) {
    session_.SetParameter(session_parameters::kSelectionType, 1);
    session_.SetParameter(session_parameters::kSelectionOption, counted);
    session_.SetParameter(session_parameters::kSelectionOperator, comparison);
    session_.SetParameter(session_parameters::kMatchCount, n);
    session_.SetParameter(session_parameters::kPersonSelectionType, kept);
    SelectionCalc calc(session_);
    calc.SetSearch(search_);
    if (!preSelection.empty()) {
      file.GetSystemSet().ClearAllRecords();
      for (const int32_t r : preSelection) {
        file.GetSystemSet().SelectRecord(r, true);
      }
      file.CheckSystemSet();
    }
    int32_t persons = 0;
    calc.ObExecExpandedSearch(file, "A", &calc.GetProgress(), "file", persons, nullptr);
    if (personCount != nullptr) {
      *personCount = persons;
    }
    return Selected(file);
  }

  calc_test::ScriptedSearch search_;
  std::unique_ptr<CBFFile> file_;
  int tables_ = 0;
};

TEST_F(SelectionTest, APersonQualifiesByTheCountOfItsOtherRecords) {
  // One person of three records, the index record first.
  const calc_test::Rows person = {{"1", "1", "1", "0"}, {"1", "2", "0", "0"}, {"1", "3", "0", "0"}};
  struct Case {
    int32_t comparison;
    int32_t n;
    int32_t kept;
    std::vector<int32_t> selected;
  };
  const Case cases[] = {
      {2, 2, 1, {1}},       {2, 2, 3, {1, 2, 3}}, {2, 2, 0, {2, 3}}, {2, 3, 3, {}},
      {1, 2, 3, {1, 2, 3}}, {1, 1, 3, {}},        {0, 1, 3, {}},     {3, 9, 1, {1}},
  };
  for (const Case& c : cases) {
    int32_t persons = -1;
    EXPECT_EQ(PersonSelection(Persons(person), c.comparison, c.n, 0, c.kept, {}, &persons), c.selected)
        << "comparison " << c.comparison << " N " << c.n << " kept " << c.kept;
    EXPECT_EQ(persons, c.selected.empty() ? 0 : 1);
  }
}

TEST_F(SelectionTest, AtMostNoneCountsOnlyTheAdditionalStatementsRecords) {
  session_.AddSubset("B", "B", TSubset::kPersonSpecific);
  const calc_test::Rows rows = {
      {"1", "1", "1", "0"},
      {"1", "2", "0", "1"},  // another record in the additional set: not selected
      {"2", "1", "1", "0"},
      {"2", "2", "0", "0"},  // none: selected
  };
  int32_t persons = 0;
  EXPECT_EQ(PersonSelection(Persons(rows), 0, 0, 0, 3, {}, &persons), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(persons, 1);
  ASSERT_EQ(search_.calls.size(), 2u);
  EXPECT_EQ(search_.calls[1].statement, "B");
}

TEST_F(SelectionTest, ARecordOfOrderZeroKeepsItsSelectionAndStartsNoPerson) {
  const calc_test::Rows rows = {{"5", "0", "1", "0"}, {"5", "1", "0", "0"}, {"5", "2", "0", "0"}};
  EXPECT_EQ(PersonSelection(Persons(rows), 2, 1, 0, 3, {}), (std::vector<int32_t>{1}));
}

// The marked records were once the range from index - prior to index + subsequent, counted inside the
// pre-selection: a record outside it among the person's records was selected and another of them missed.
TEST_F(SelectionTest, ExactlyTheCountedRecordsAreMarked) {
  const calc_test::Rows indexFirst = {
      {"1", "1", "1", "0"}, {"1", "2", "0", "0"}, {"1", "3", "0", "0"}, {"1", "4", "0", "0"}, {"2", "1", "0", "0"}};
  EXPECT_EQ(PersonSelection(Persons(indexFirst), 3, 0, 0, 3, {1, 3, 4, 5}), (std::vector<int32_t>{1, 3, 4}));
  const calc_test::Rows indexThird = {
      {"1", "1", "0", "0"}, {"1", "2", "0", "0"}, {"1", "3", "1", "0"}, {"1", "4", "0", "0"}, {"2", "1", "0", "0"}};
  EXPECT_EQ(PersonSelection(Persons(indexThird), 3, 0, 0, 3, {1, 3, 4, 5}), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(PersonSelection(Persons(indexThird), 3, 0, 1, 0, {1, 3, 4, 5}), (std::vector<int32_t>{1, 4}));
}

TEST_F(SelectionTest, WithNoMatchThePersonStepsAreStillCounted) {
  const calc_test::Rows rows = {{"1", "1", "0", "0"}};
  for (const bool additional : {false, true}) {
    TSession session = session_;
    if (additional) {
      session.AddSubset("B", "B", TSubset::kPersonSpecific);
    }
    session.SetParameter(session_parameters::kSelectionType, 1);
    SelectionCalc calc(session);
    calc.SetSearch(search_);
    int32_t persons = 0;
    EXPECT_EQ(calc.ObExecExpandedSearch(Persons(rows), "A", &calc.GetProgress(), "t", persons, nullptr), 0);
    // The search's own step, then one or two for person selection.
    EXPECT_EQ(calc.GetProgress().GetCurrentStep(), additional ? 3 : 2);
  }
}

TEST_F(SelectionTest, TheRecordNumberVariableNarrowsTheStatement) {
  session_.SetSpecialString(special_strings::kRecordNumberVar, "ORD");
  search_.Define("{main.ORD} > 2\r\nAnd (A)",
                 [](QmFile&, const QmFileRecord& record) { return record.GetShort(1) > 2; });
  const calc_test::Rows rows = {{"1", "1", "1", "0"}, {"1", "2", "0", "0"}, {"1", "3", "1", "0"}};
  PersonSelection(Persons(rows), 1, 2, 0, 3, {});
  ASSERT_FALSE(search_.calls.empty());
  EXPECT_EQ(search_.calls[0].statement, "{main.ORD} > 2\r\nAnd (A)");
}

TEST_F(SelectionTest, TakeFirstMatchKeepsTheFirstSelectedRecordOfEachPerson) {
  const calc_test::Rows rows = {{"1", "1", "0", "0"}, {"2", "1", "0", "0"}, {"2", "2", "0", "0"}, {"3", "1", "0", "0"},
                                {"3", "2", "0", "0"}, {"3", "3", "0", "0"}, {"3", "4", "0", "0"}, {"4", "1", "0", "0"},
                                {"4", "2", "0", "0"}, {"5", "0", "0", "0"}, {"5", "1", "0", "0"}};
  CBFFile& file = Persons(rows);
  const auto select = [&file](const std::vector<int32_t>& records) {
    file.GetSystemSet().ClearAllRecords();
    for (const int32_t r : records) {
      file.GetSystemSet().SelectRecord(r, true);
    }
    file.CheckSystemSet();
  };
  SelectionCalc calc(session_);
  select({4, 5, 7, 8});
  calc.ObExecTakeFirstMatch(file, 4, "first");
  EXPECT_EQ(Selected(file), (std::vector<int32_t>{4, 8}));
  // A record of order 0 stays selected and starts no person: the next record of its person is not dropped.
  select({10, 11});
  calc.ObExecTakeFirstMatch(file, 2, "first");
  EXPECT_EQ(Selected(file), (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(calc.GetProgress().GetCurrentStep(), 2);
}

TEST_F(SelectionTest, AnEmptyPersonKeyIsRefused) {
  session_.SetSpecialString(special_strings::kPersonIdVars, "");
  SelectionCalc calc(session_);
  EXPECT_EQ(qm_test::RaisedMessage([&] {
              calc.ObExecTakeFirstMatch(Persons({{"1", "1", "0", "0"}}), 1, "t");
            }),
            "Person selection needs the Person ID Vars of the database");
}

TEST_F(SelectionTest, MergedGroupsHoldTheirRecordsAndOtherTheRest) {
  session_.AddVariable(calc_test::Merged("Group", TSessionVar::kColumn, true, {{"A", "A"}, {"B", "B"}}));
  SelectionCalc calc(session_);
  calc.SetSearch(search_);
  calc.AddMerged(*calc.GetSession().GetVariable("Group"));
  // Records: in A, in B, in both, in neither, in neither and not selected.
  CBFFile& file = Persons(
      {{"1", "1", "1", "0"}, {"2", "1", "0", "1"}, {"3", "1", "1", "1"}, {"4", "1", "0", "0"}, {"5", "1", "0", "0"}});
  file.GetSystemSet().SelectRecord(5, false);
  file.CheckSystemSet();
  TCalcVar& var = calc.GetVar(0);
  var.SetMultiplier(10);
  var.SetValidGroup(false, 1);
  calc.CreateFormatSets("groups", 1, file);
  EXPECT_EQ(Selected(file), (std::vector<int32_t>{1, 2, 3, 4}));
  const std::vector<int32_t> firstGroups = {calc.GetMergedGroup(0, 1), calc.GetMergedGroup(0, 2),
                                            calc.GetMergedGroup(0, 3), calc.GetMergedGroup(0, 4),
                                            calc.GetMergedGroup(0, 5)};
  // B's valid flag is clear: its records stay in [OTHER] too.
  EXPECT_EQ(firstGroups, (std::vector<int32_t>{0, 1, 0, 2, -1}));
  EXPECT_EQ(var.SetMergedOffsets(3), 2);
  EXPECT_EQ(std::vector<int32_t>(var.GetRow(0).begin(), var.GetRow(0).begin() + 3), (std::vector<int32_t>{0, 10, -1}));
  EXPECT_EQ(var.SetMergedOffsets(2), 2);
  EXPECT_EQ(std::vector<int32_t>(var.GetRow(0).begin(), var.GetRow(0).begin() + 3), (std::vector<int32_t>{10, 20, -1}));
  calc.FreeMergedVarSets(1);
  EXPECT_EQ(calc.GetMergedGroup(0, 1), -1);
}

TEST_F(SelectionTest, ASearchWithTheRelatedFileSelectsItWholeAndLinksItsFields) {
  session_.SetSpecialString(special_strings::kLinkVars, "PID~~ORD");
  CBFFile& file = Persons({{"1", "1", "1", "0"}, {"2", "1", "0", "0"}});
  CBFFile related(Table("related", kPersonFields, {{"1", "1", "0", "0"}, {"2", "1", "0", "0"}}).c_str(), QM_IO_READ);
  related.GetSystemSet().SelectRecord(1, false);
  related.CheckSystemSet();
  SelectionCalc calc(session_);
  calc.SetSearch(search_);
  calc.GetProgress().SetNumSteps(4);
  EXPECT_EQ(calc.ObExecSimpleSearch(file, "A", &calc.GetProgress(), "Linked", &related), 1);
  ASSERT_EQ(search_.calls.size(), 1u);
  EXPECT_TRUE(search_.calls[0].related);
  EXPECT_TRUE(search_.calls[0].relatedAllSelected);
  EXPECT_EQ(search_.calls[0].linkFields, (std::vector<std::string>{"PID", "ORD"}));
  EXPECT_EQ(calc.GetProgress().GetCurrentStep(), 1);
  EXPECT_STREQ(calc.GetProgress().GetRecord().text, "Linked");
  EXPECT_EQ(calc.ObExecSimpleSearch(file, "B", nullptr, "", nullptr), 0);
  EXPECT_EQ(calc.GetProgress().GetCurrentStep(), 1);
}

TEST_F(SelectionTest, ACancelledSearchRaisesItsCancellation) {
  CBFFile& file = Persons({{"1", "1", "1", "0"}});
  SelectionCalc calc(session_);
  calc.SetSearch(search_);
  calc.Cancel();
  EXPECT_THROW(calc.ObExecSimpleSearch(file, "A", &calc.GetProgress(), "t", nullptr), QmCanceledException);
}

TEST_F(SelectionTest, EveryIndexedFieldNeedsItsIndexFile) {
  const std::vector<cbf_test::FieldShape> fields = {{"PID", 'N', 4, 1, 1}, {"ORD", 'S'}};
  cbf_test::CreateTable(dir_.Path("noindex"), fields, 0, false);
  CBFFile missing(dir_.Path("noindex.cbf").c_str(), QM_IO_READ);
  EXPECT_EQ(qm_test::RaisedMessage([&] { CheckIndexes(missing); }),
            "Index not found for field 0 in file: " + dir_.Path("noindex.cbf"));
  cbf_test::CreateTable(dir_.Path("indexed"), fields, 0, true);
  CBFFile indexed(dir_.Path("indexed.cbf").c_str(), QM_IO_READ);
  EXPECT_NO_THROW(CheckIndexes(indexed));
}

// The library's own search run, with the statements the sessions write.
TEST_F(SelectionTest, TheLibrarysSearchRunsSimpleExpandedAndRelatedStatements) {
  const calc_test::Rows rows = {
      {"1", "1", "1", "0"}, {"1", "2", "0", "0"}, {"1", "3", "1", "0"}, {"2", "1", "1", "1"}, {"3", "1", "0", "1"}};
  SelectionCalc simple(session_);
  CBFFile& file = Persons(rows);
  EXPECT_EQ(simple.ObExecSimpleSearch(file, "{main.A} = 1", nullptr, "", nullptr), 3);
  EXPECT_EQ(Selected(file), (std::vector<int32_t>{1, 3, 4}));
  // A search runs within the selection.
  EXPECT_EQ(simple.ObExecSimpleSearch(file, "{main.B} = 1", nullptr, "", nullptr), 1);
  EXPECT_EQ(Selected(file), (std::vector<int32_t>{4}));

  // Person selection after "{main.ORD} > 1 And (...)": person 1's third record has two others, and all three stay.
  session_.SetSpecialString(special_strings::kRecordNumberVar, "ORD");
  session_.SetParameter(session_parameters::kSelectionType, 1);
  session_.SetParameter(session_parameters::kSelectionOperator, 2);
  session_.SetParameter(session_parameters::kMatchCount, 1);
  session_.SetParameter(session_parameters::kPersonSelectionType, 3);
  SelectionCalc expanded(session_);
  int32_t persons = 0;
  EXPECT_EQ(expanded.ObExecExpandedSearch(Persons(rows), "{main.A} = 1", nullptr, "", persons, nullptr), 3);
  EXPECT_EQ(Selected(*file_), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(persons, 1);

  // The related file joined by PID: the persons whose related record has B set.
  session_.SetParameter(session_parameters::kSelectionType, 0);
  session_.SetSpecialString(special_strings::kLinkVars, "PID");
  // The search relates the two files through their indexes of PID.
  const auto indexed = [this](const std::string& name, const calc_test::Rows& tableRows) {
    std::vector<cbf_test::FieldShape> fields = kPersonFields;
    fields[0].indexCount = 1;
    auto file = std::make_unique<CBFFile>(Table(name, fields, tableRows).c_str(), QM_IO_READ | QM_IO_WRITE);
    file->VerifyIndexExists(false, QmDefaultProgress, QmIndex::kVersion);
    return file;
  };
  const std::unique_ptr<CBFFile> main = indexed("main", rows);
  const std::unique_ptr<CBFFile> linkedFile =
      indexed("related", {{"1", "1", "0", "1"}, {"2", "1", "0", "0"}, {"3", "1", "0", "1"}});
  CBFFile& related = *linkedFile;
  related.GetSystemSet().ClearAllRecords();
  related.CheckSystemSet();
  SelectionCalc linked(session_);
  linked.GetProgress().SetNumSteps(2);
  EXPECT_EQ(linked.ObExecSimpleSearch(*main, "{link.B} = 1", &linked.GetProgress(), "Linked", &related), 4);
  EXPECT_EQ(Selected(*main), (std::vector<int32_t>{1, 2, 3, 5}));
  EXPECT_EQ(linked.GetProgress().GetCurrentStep(), 1);
}

}  // namespace
