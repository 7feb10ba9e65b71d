// The calculation base: value rows and the odometer, refused groupings, merged variables' groups, progress and the
// cancel flag.
#include "engine/calc/calc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/calc/calc_walk.h"
#include "engine/calc/value_rows.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/formats/qm_format_line.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;

// The largest code of a record's 32-bit field: a variable with it as MaxValue has rows of ranges of values.
constexpr int32_t kWide = 2147483647;

TSessionVar Variable(const char* name, int32_t maxValue,
                     const std::vector<std::pair<const char*, const char*>>& groups) {
  TSessionVar variable(name, TSessionVar::kRow, maxValue, TSessionVar::kNotSpecial);
  variable.SetName(name);
  for (const auto& [label, value] : groups) {
    variable.AddFormat(label, value, nullptr);
  }
  return variable;
}

std::vector<int32_t> Row(const TCalcVar& var, int32_t row) {
  const std::span<const int32_t> entries = var.GetRow(row);
  return {entries.begin(), entries.end()};
}

// A calculation whose variables and values a test sets directly.
class TestCalc : public TCalc {
 public:
  explicit TestCalc(const TSession& session, TCalcProgressSink* sink = nullptr) : TCalc(&session, sink) {}
  int32_t Calculate(const char*) override { return IsRunning() ? kNoError : kUserCancel; }

  void AddVar(TSessionVar& variable) {
    vars_.push_back(std::make_unique<TCalcVar>(variable));
    currentValues_.push_back(0);
    SetNumVars(static_cast<int16_t>(vars_.size()));
  }
  void SetValues(const std::vector<int32_t>& values) { currentValues_ = values; }
  // Registers each variable's base name with the record source, its value going to its current value.
  void Register(TObCalcDatabase& source) {
    recordSource_ = &source;
    fieldSlots_.assign(vars_.size(), FldVal_Struct{});
    for (size_t i = 0; i < vars_.size(); ++i) {
      fieldSlots_[i] = FldVal_Struct{'\0', 'I', &currentValues_[i]};
      source.RegisterField(GetSession().GetVariables()[i]->GetBaseName(), &fieldSlots_[i], true);
    }
  }
  // Every cell the current values reach, in odometer order.
  std::vector<int32_t> Cells() {
    std::vector<int32_t> cells;
    VisitCells(GetNumVars(), [&cells](int32_t cell) { cells.push_back(cell); });
    return cells;
  }
};

TEST(TCalcVarTest, OverlappingGroupingsListBothGroupsInTheirRows) {
  TSessionVar variable = Variable("AGE", 9, {{"young", "0-4"}, {"middle", "3-9"}});
  const TCalcVar var(variable);
  EXPECT_EQ(var.GetValueCount(), 10);
  EXPECT_EQ(var.GetRowLength(), 3);
  EXPECT_EQ(Row(var, 0), (std::vector<int32_t>{0, -1, -1}));
  EXPECT_EQ(Row(var, 3), (std::vector<int32_t>{0, 1, -1}));
  EXPECT_EQ(Row(var, 4), (std::vector<int32_t>{0, 1, -1}));
  EXPECT_EQ(Row(var, 9), (std::vector<int32_t>{1, -1, -1}));
}

// A row is as long as the most groupings one value lies in and the end marker, never longer than the room of one
// grouping of single values and every range or list, beyond which a value is refused; each value's row lists the
// groupings that hold it, in their order.
TEST(TCalcVarTest, RowsAreAsLongAsTheMostGroupingsOneValueLiesIn) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> groups;
    int32_t length;
  };
  const Case cases[] = {
      {"no groupings", {}, 2},
      {"single values", {{"a", "1"}, {"b", "2"}}, 2},
      {"ranges that meet at an open end", {{"a", "0-<5"}, {"b", "5-9"}, {"c", "2<-<3"}}, 2},
      {"ranges that share a bound", {{"a", "0<-5"}, {"b", "5-9"}}, 3},
      {"a value in four nested groupings", {{"a", "0-9"}, {"b", "2-7"}, {"c", "4,5"}, {"d", "4"}}, 5},
      {"a range twice in one grouping", {{"a", "1-3,2-3"}}, 2},
  };
  for (const Case& c : cases) {
    TSessionVar variable = Variable("X", 9, c.groups);
    const TCalcVar var(variable);
    EXPECT_EQ(var.GetRowLength(), c.length) << c.what;
    for (int32_t value = 0; value <= 9; ++value) {
      std::vector<int32_t> expected;
      for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
        const QmFormatLine line(variable.GetFormat(g)->GetValue(), nullptr, 'I');
        if (IsInFormat(&line, value)) {
          expected.push_back(g);
        }
      }
      expected.resize(static_cast<size_t>(c.length), -1);
      EXPECT_EQ(Row(var, value), expected) << c.what << ", value " << value;
    }
  }
}

// 5,000 range groupings side by side over a 16-bit field's codes made 65,536 rows of 5,002 entries (1.3 GB); each
// value lies in one, so the rows hold one group and the end marker.
TEST(TCalcVarTest, ManyGroupingsSideBySideGiveRowsOfOneGroup) {
  std::vector<std::string> values;
  for (int32_t g = 0; g < 5000; ++g) {
    values.push_back(std::to_string(13 * g) + "-" + std::to_string(13 * g + 12));
  }
  TSessionVar variable("X", TSessionVar::kRow, 65535, TSessionVar::kNotSpecial);
  variable.SetName("X");
  for (const std::string& value : values) {
    variable.AddFormat(value.c_str(), value.c_str(), nullptr);
  }
  ASSERT_EQ(variable.GetNonDiscrete(), 5000);
  const TCalcVar var(variable);
  EXPECT_EQ(var.GetValueCount(), 65536);
  EXPECT_EQ(var.GetRowLength(), 2);
  for (const int32_t value : {0, 12, 13, 12998, 64999}) {
    EXPECT_EQ(Row(var, value), (std::vector<int32_t>{value / 13, -1})) << value;
  }
  EXPECT_EQ(Row(var, 65000), (std::vector<int32_t>{-1, -1}));
}

TEST(TCalcVarTest, GroupingsThatCannotBeCountedAreRefused) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> groups;
    int32_t maxValue;
    const char* message;
  };
  const Case cases[] = {
      {{{"five", "5,5"}}, 9, "Grouping five of X is invalid!"},
      {{{"high", "8-12"}}, 9, "Grouping high of X holds values outside 0 to 9"},
      {{{"missing", ""}}, 9, "Grouping missing of X holds values outside 0 to 9"},
      // Two single values in one group each: no room in a row of one group.
      {{{"a", "3"}, {"b", "3"}}, 9, "Value 3 of X lies in more groupings than 1"},
  };
  for (const Case& c : cases) {
    TSessionVar variable = Variable("X", c.maxValue, c.groups);
    EXPECT_EQ(RaisedMessage([&] { TCalcVar var(variable); }), c.message);
  }
  TSessionVar duplicates = Variable("X", 9, {{"span", "1-3,2"}});
  EXPECT_EQ(Row(TCalcVar(duplicates), 2), (std::vector<int32_t>{0, -1}));
  // A grouping is judged by the values it holds, as the session's checks judge it: "8-<10" ends at the MaxValue 9.
  TSessionVar open = Variable("X", 9, {{"top", "8-<10"}});
  const TCalcVar top(open);
  EXPECT_EQ(Row(top, 9), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(Row(top, 7), (std::vector<int32_t>{-1, -1}));
  TSessionVar past = Variable("X", 9, {{"past", "8-<11"}});
  EXPECT_EQ(RaisedMessage([&] { TCalcVar var(past); }), "Grouping past of X holds values outside 0 to 9");
}

TEST(TCalcVarTest, AllOffsetsWidenTheRowsAndRefuseARowOutside) {
  TSessionVar variable = Variable("POP", 2, {{"a", "0"}, {"b", "1"}, {"c", "2"}});
  TCalcVar var(variable);
  var.SetMultiplier(5);
  var.SetAllOffsets(1);
  EXPECT_EQ(Row(var, 1), (std::vector<int32_t>{0, 5, 10, -1}));
  EXPECT_EQ(Row(var, 0), (std::vector<int32_t>{0, -1, -1, -1}));
  EXPECT_EQ(RaisedMessage([&] { var.SetAllOffsets(3); }), "Invalid row passed to SetAllOffsets");
}

// Rows of ranges of values hold for every value the groups a row per value holds, and run out of room at the same
// value: groupings nested, overlapping, meeting, repeated across groups, at both ends of the values, and too many.
TEST(TValueRowsTest, RowsOfRangesHoldWhatARowPerValueHolds) {
  using Ranges = std::vector<TValueRows::GroupRange>;
  struct Case {
    const char* what;
    int32_t length;
    Ranges ranges;
  };
  const Case cases[] = {
      {"none", 2, {}},
      {"one range over every value", 2, {{0, 0, 39}}},
      {"single values at both ends", 2, {{0, 0, 0}, {1, 39, 39}}},
      {"side by side", 2, {{0, 0, 9}, {1, 10, 19}, {2, 25, 30}}},
      {"nested and overlapping", 4, {{0, 0, 39}, {1, 5, 20}, {2, 10, 12}, {1, 30, 31}, {3, 19, 25}}},
      {"one group's ranges meeting", 2, {{0, 3, 5}, {0, 6, 9}}},
      {"a value in more groups than its row holds", 3, {{0, 0, 20}, {1, 5, 15}, {2, 10, 12}}},
  };
  for (const Case& c : cases) {
    TValueRows byValue(40, c.length);
    TValueRows byRange(40, c.length, 0);
    ASSERT_TRUE(byValue.IsByValue());
    ASSERT_FALSE(byRange.IsByValue());
    const std::optional<int64_t> full = byValue.Fill(c.ranges);
    EXPECT_EQ(byRange.Fill(c.ranges), full) << c.what;
    if (full) {
      continue;
    }
    for (int32_t value = 0; value < 40; ++value) {
      EXPECT_EQ(std::vector<int32_t>(byRange.ValueRow(value), byRange.ValueRow(value) + c.length),
                std::vector<int32_t>(byValue.ValueRow(value), byValue.ValueRow(value) + c.length))
          << c.what << ", value " << value;
    }
    // A row per range of values in the same groups, each range as long as it is.
    EXPECT_LE(byRange.GetRowCount(), static_cast<int32_t>(2 * c.ranges.size() + 1)) << c.what;
    EXPECT_EQ(byValue.FindRow(40), -1);
    EXPECT_EQ(byRange.FindRow(40), -1);
    EXPECT_EQ(byRange.FindRow(-1), -1);
  }
}

// A grouping of the whole of a 32-bit field's codes has a few rows, not one per value; a value given all the groups
// gets a row of its own.
TEST(TCalcVarTest, AWideVariableHasARowPerRangeOfValues) {
  TSessionVar variable = Variable("ID", kWide, {{"all", "1-2147483647"}, {"few", "5-10"}});
  TCalcVar var(variable);
  EXPECT_EQ(var.GetValueCount(), int64_t{kWide} + 1);
  EXPECT_EQ(var.GetValueRows().GetRowCount(), 4);
  EXPECT_EQ(Row(var, 0), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(Row(var, 7), (std::vector<int32_t>{0, 1, -1}));
  EXPECT_EQ(Row(var, 11), (std::vector<int32_t>{0, -1, -1}));
  EXPECT_EQ(Row(var, kWide), (std::vector<int32_t>{0, -1, -1}));
  var.SetMultiplier(5);
  var.SetAllOffsets(8);
  EXPECT_EQ(Row(var, 8), (std::vector<int32_t>{0, 5, -1}));
  EXPECT_EQ(Row(var, 7), (std::vector<int32_t>{0, 1, -1}));
  EXPECT_EQ(Row(var, 9), (std::vector<int32_t>{0, 1, -1}));
  TSessionVar twice = Variable("ID", kWide, {{"a", "3"}, {"b", "3"}});
  EXPECT_EQ(RaisedMessage([&] { TCalcVar refused(twice); }), "Value 3 of ID lies in more groupings than 1");
}

TEST(TCalcTest, ARecordCountsInEveryCombinationOfItsGroups) {
  TSession session(statistic_codes::kCrudeRates);
  TestCalc calc(session);
  TSessionVar age = Variable("AGE", 9, {{"young", "0-4"}, {"middle", "3-9"}});
  TSessionVar sex = Variable("SEX", 2, {{"male", "1"}, {"female", "2"}});
  calc.AddVar(age);
  calc.AddVar(sex);
  calc.GetVar(0).SetMultiplier(2);
  calc.GetVar(1).SetMultiplier(1);
  calc.ScaleVarOffsets();
  calc.SetValues({3, 2});
  EXPECT_EQ(calc.Cells(), (std::vector<int32_t>{1, 3}));
  calc.SetValues({9, 1});
  EXPECT_EQ(calc.Cells(), (std::vector<int32_t>{2}));
  // In no grouping: skipped, not invalid. Outside the rows: skipped and counted.
  calc.SetValues({5, 0});
  EXPECT_TRUE(calc.Cells().empty());
  EXPECT_EQ(calc.GetInvalidRecordCount(), 0);
  calc.SetValues({-1, 1});
  EXPECT_TRUE(calc.Cells().empty());
  calc.SetValues({10, 1});
  EXPECT_TRUE(calc.Cells().empty());
  EXPECT_EQ(calc.GetInvalidRecordCount(), 2);
  EXPECT_EQ(calc.GetVarMultiplier(0), 2);
}

// The batch loop takes the variables a column at a time; it counts exactly what the record loop counts record by
// record: overlapping groups, values in no group, values outside the rows, and a variable of the related file.
class BatchLoopTest : public calc_test::CalcFixture {
 protected:
  // A case file of X and Y with one to three records a person, and the related file's M a person: X in 0-12 (10 to
  // 12 outside the rows), Y in 0-3 (0 and 3 in no group), M in 0-3.
  void AddCasesAndPeople(int32_t persons) {
    calc_test::Rows cases;
    calc_test::Rows people;
    for (int32_t person = 1; person <= persons; ++person) {
      people.push_back({std::to_string(person), std::to_string(person % 4)});
      for (int32_t record = 0; record < 1 + person % 3; ++record) {
        cases.push_back({std::to_string(person), std::to_string((person * 7 + record * 5) % 13),
                         std::to_string((person + record) % 4)});
      }
    }
    session_.AddFile(TVellFile::kCase, Table("cases", {{"PID", 'N', 4, 0, 1}, {"X", 'S'}, {"Y", 'S'}}, cases).c_str());
    session_.AddFile(TVellFile::kRelated, Table("people", {{"PID", 'N', 4, 0, 1}, {"M", 'S'}}, people).c_str());
    session_.SetSpecialString(special_strings::kLinkVars, "PID");
  }
  // The first count variables registered with the source, each one's groups within the next one's (the last turning
  // fastest); answers the number of cells.
  static int32_t RegisterInRows(TestCalc& calc, TObCalcDatabase& source, int16_t count) {
    calc.Register(source);
    int32_t cells = 1;
    for (int16_t i = count; i-- > 0;) {
      calc.GetVar(i).SetMultiplier(cells);
      cells *= calc.GetVar(i).GetGroupCount();
    }
    calc.ScaleVarOffsets();
    return cells;
  }
  // The session's variables X, Y and M (two groups each but X) counted by the calculation from the source, every
  // step-th record from the first left out of the selection.
  static void PrepareCount(TestCalc& calc, TObCalcDatabase& source, int32_t first, int32_t step) {
    calc.Register(source);
    calc.GetVar(0).SetMultiplier(4);
    calc.GetVar(1).SetMultiplier(2);
    calc.GetVar(2).SetMultiplier(1);
    calc.ScaleVarOffsets();
    QmSet& selection = source.GetFile()->GetSystemSet();
    for (int32_t r = first; r <= selection.GetNumRecords(); r += step) {
      selection.SelectRecord(r, false);
    }
    source.GetFile()->CheckSystemSet();
  }
};

TEST_F(BatchLoopTest, TheBatchLoopCountsWhatTheRecordLoopCounts) {
  AddCasesAndPeople(30);
  // X in 0-4 and 3-9 (10 to 12 outside the rows), Y 1 or 2 (0 and 3 in no group), M of the related file.
  session_.AddVariable(Variable("X", 9, {{"low", "0-4"}, {"high", "3-9"}}));
  session_.AddVariable(Variable("Y", 3, {{"one", "1"}, {"two", "2"}}));
  session_.AddVariable(Variable("M", 3, {{"zero", "0"}, {"some", "1-3"}}));
  const auto count = [this](bool batch, int32_t& invalid) {
    TestCalc calc(session_);
    for (const auto& variable : calc.GetSession().GetVariables()) {
      calc.AddVar(*variable);
    }
    TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
    // Every third record is left out of the selection.
    PrepareCount(calc, source, 3, 3);
    std::vector<int32_t> cells(8, 0);
    if (batch) {
      calc.CountSelectedRecords(3, [&cells](int32_t cell, int32_t) { ++cells[static_cast<size_t>(cell)]; });
    } else {
      calc.ForEachSelectedRecord([&](int32_t) { calc.VisitCells(3, [&cells](int32_t cell) { ++cells[cell]; }); });
    }
    invalid = calc.GetInvalidRecordCount();
    return cells;
  };
  int32_t batchInvalid = 0;
  int32_t recordInvalid = 0;
  const std::vector<int32_t> batchCells = count(true, batchInvalid);
  EXPECT_EQ(batchCells, count(false, recordInvalid));
  EXPECT_EQ(batchInvalid, recordInvalid);
  EXPECT_GT(batchInvalid, 0);
  EXPECT_GT(batchCells[5], 0);
}

// The batch loop reads integer fields straight from the records' bytes: a Number without a divisor (negative values
// in two's complement), a Number with divisor 1 (sign and magnitude), Short and Unsigned Short bits of all widths; a
// Number with a larger divisor comes rounded from its column; a 16-bit Short's negative values lie outside the rows.
// Over more records than one chunk, with values outside the rows (negative ones too), in no group and in several
// groups, it counts what the record loop counts when each record is navigated to and fetched. With every MaxValue
// at a 32-bit field's largest code (rows of ranges of values) the cells are the same: the values above the narrow
// rows lie in no group.
TEST_F(BatchLoopTest, TheFieldsReadFromTheRecordsCountWhatTheRecordLoopCounts) {
  calc_test::Rows cases;
  for (int32_t r = 0; r < 1400; ++r) {
    cases.push_back({std::to_string(r % 13 - 2), std::to_string((r * 7) % 11 - 1), std::to_string((r * 5) % 32),
                     std::to_string((r * 977) % 65536), std::to_string(((r * 3) % 70) / 10.0 - 0.45),
                     std::to_string(r % 4), std::to_string(r % 7 - 3)});
  }
  session_.AddFile(TVellFile::kCase, Table("cases",
                                           {{"W", 'N', 4},
                                            {"M", 'N', 4, 0, 1},
                                            {"B", 'S', 0, 0, 0, 5},
                                            {"U", 'U'},
                                            {"D", 'N', 4, 0, 10},
                                            {"T", 'U', 0, 0, 0, 2},
                                            {"H", 'S'}},
                                           cases)
                                         .c_str());
  session_.AddVariable(Variable("W", 9, {{"low", "0-4"}, {"high", "3-9"}}));
  session_.AddVariable(Variable("M", 8, {{"one", "1-2"}, {"more", "4-8"}}));
  session_.AddVariable(Variable("B", 20, {{"a", "0-5"}, {"b", "6-11"}, {"c", "12-20"}}));
  session_.AddVariable(Variable("U", 40000, {{"small", "0-99"}, {"large", "100-39999"}}));
  session_.AddVariable(Variable("D", 5, {{"d", "0-2"}, {"e", "3-5"}}));
  session_.AddVariable(Variable("T", 3, {{"t", "0-1"}, {"u", "2-3"}}));
  session_.AddVariable(Variable("H", 3, {{"h", "0-1"}, {"i", "2-3"}}));
  constexpr int16_t kVars = 7;
  TSession wide = session_;
  for (const auto& variable : wide.GetVariables()) {
    variable->SetMaxValue(kWide);
  }
  const auto count = [](const TSession& session, bool batch, int32_t& invalid) {
    TestCalc calc(session);
    for (const auto& variable : calc.GetSession().GetVariables()) {
      calc.AddVar(*variable);
    }
    TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
    const int32_t cells = RegisterInRows(calc, source, kVars);
    QmSet& selection = source.GetFile()->GetSystemSet();
    for (int32_t r = 600; r <= 700; r += 1 + r % 3) {
      selection.SelectRecord(r, false);
    }
    source.GetFile()->CheckSystemSet();
    std::vector<int32_t> counts(static_cast<size_t>(cells), 0);
    const auto add = [&counts](int32_t cell) { ++counts[static_cast<size_t>(cell)]; };
    if (batch) {
      EXPECT_TRUE(calc.CountSelectedRecords(kVars, [&add](int32_t cell, int32_t) { add(cell); }));
    } else {
      for (int32_t r = source.GetFile()->GotoFirstRecord(); r != 0; r = source.GetFile()->NextRecord()) {
        source.FillFields(*source.GetFile()->GetCurrentRecord());
        calc.VisitCells(kVars, add);
      }
    }
    invalid = calc.GetInvalidRecordCount();
    return counts;
  };
  int32_t batchInvalid = 0;
  int32_t recordInvalid = 0;
  const std::vector<int32_t> batchCounts = count(session_, true, batchInvalid);
  EXPECT_EQ(batchCounts, count(session_, false, recordInvalid));
  EXPECT_EQ(batchInvalid, recordInvalid);
  EXPECT_GT(batchInvalid, 0);
  EXPECT_GT(std::count_if(batchCounts.begin(), batchCounts.end(), [](int32_t n) { return n > 0; }), 20);
  int32_t wideInvalid = 0;
  EXPECT_EQ(count(wide, true, wideInvalid), batchCounts);
  EXPECT_EQ(count(wide, false, recordInvalid), batchCounts);
  EXPECT_EQ(wideInvalid, recordInvalid);
  EXPECT_GT(wideInvalid, 0);
  EXPECT_LT(wideInvalid, batchInvalid);
}

// The record pass on worker threads: the selection cut into runs, each worker counting its runs into its own cells,
// counts with any number of workers what the record loop counts, overlapping groups and the related file included;
// a cancel on the way ends the pass.
TEST_F(BatchLoopTest, WorkerThreadsCountWhatTheRecordLoopCounts) {
  AddCasesAndPeople(6000);
  session_.AddVariable(Variable("X", 9, {{"low", "0-4"}, {"high", "3-9"}, {"all", "0-9"}}));
  session_.AddVariable(Variable("Y", 3, {{"one", "1"}, {"two", "2"}}));
  session_.AddVariable(Variable("M", 3, {{"zero", "0"}, {"some", "1-3"}}));
  struct Counts {
    std::vector<int64_t> cells;
    int32_t invalid = 0;
    bool completed = false;
    // Whether the first run's walk cancelled the pass, and whether it read a batch after that.
    bool cancelled = false;
    bool readAfterCancel = false;
  };
  // workers 0: the record loop; cancel: the walk of the first run cancels the pass once it has read a batch, and
  // then reads on, so that the cancel comes before the end of the pass whatever the other workers have done.
  const auto count = [this](int32_t workers, bool cancel) {
    TestCalc calc(session_);
    for (const auto& variable : calc.GetSession().GetVariables()) {
      calc.AddVar(*variable);
    }
    TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
    PrepareCount(calc, source, 5, 7);
    Counts counts;
    counts.cells.assign(12, 0);
    if (workers == 0) {
      counts.completed = calc.ForEachSelectedRecord(
          [&](int32_t) { calc.VisitCells(3, [&counts](int32_t cell) { ++counts.cells[static_cast<size_t>(cell)]; }); });
    } else {
      std::vector<std::vector<int64_t>> blocks(static_cast<size_t>(workers), std::vector<int64_t>(12, 0));
      counts.completed = calc.WalkSelectedRecords(
          3, workers,
          [&blocks, &calc, &counts, cancel](TCalcWalk& walk, int32_t worker) {
            std::vector<int64_t>& block = blocks[static_cast<size_t>(worker)];
            const bool cancels = cancel && walk.GetRun() == 0;
            for (int32_t read; (read = walk.Read()) > 0;) {
              walk.VisitCells(3, read, [&block](int32_t cell, int32_t) { ++block[static_cast<size_t>(cell)]; });
              if (cancels) {
                counts.readAfterCancel = counts.cancelled;
                counts.cancelled = true;
                calc.Cancel();
              }
            }
          },
          [](int64_t) {});
      for (const std::vector<int64_t>& block : blocks) {
        for (size_t c = 0; c < block.size(); ++c) {
          counts.cells[c] += block[c];
        }
      }
    }
    counts.invalid = calc.GetInvalidRecordCount();
    return counts;
  };
  const Counts expected = count(0, false);
  ASSERT_TRUE(expected.completed);
  EXPECT_GT(expected.invalid, 0);
  for (const int32_t workers : {1, 2, 3, 8}) {
    const Counts counted = count(workers, false);
    EXPECT_TRUE(counted.completed) << workers;
    EXPECT_EQ(counted.cells, expected.cells) << workers;
    EXPECT_EQ(counted.invalid, expected.invalid) << workers;
  }
  const Counts cancelled = count(4, true);
  ASSERT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(cancelled.readAfterCancel);
  EXPECT_FALSE(cancelled.completed);
}

// Values in several groups stay in the batch loop: over groupings where one variable's values lie in up to four
// groups (listed in any order), or two variables' values each in several, the batch loop visits the same cells in
// the same order as the record loop, record by record, and counts the same invalid records.
TEST_F(BatchLoopTest, OverlappingGroupsVisitTheRecordLoopsCellsInItsOrder) {
  AddCasesAndPeople(1000);
  struct Grouping {
    const char* name;
    std::vector<std::pair<const char*, const char*>> x;
    std::vector<std::pair<const char*, const char*>> y;
  };
  const Grouping groupings[] = {
      {"one variable, up to four groups",
       {{"low", "0-4"}, {"high", "3-9"}, {"all", "0-9"}, {"mid", "4-6"}},
       {{"one", "1"}, {"two", "2"}}},
      {"wide groups first", {{"all", "0-9"}, {"three", "3"}, {"low", "0-4"}}, {{"one", "1"}, {"two", "2"}}},
      {"two variables", {{"low", "0-4"}, {"high", "3-9"}}, {{"one", "1-2"}, {"two", "2"}, {"any", "0-3"}}},
  };
  for (const Grouping& grouping : groupings) {
    for (const int32_t largest : {9, kWide}) {
      TSession session = session_;
      session.AddVariable(Variable("X", largest, grouping.x));
      session.AddVariable(Variable("Y", 3, grouping.y));
      session.AddVariable(Variable("M", 3, {{"zero", "0"}, {"some", "1-3"}}));
      const auto visits = [&session](bool batch, int32_t& invalid) {
        TestCalc calc(session);
        for (const auto& variable : calc.GetSession().GetVariables()) {
          calc.AddVar(*variable);
        }
        TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
        RegisterInRows(calc, source, 3);
        QmSet& selection = source.GetFile()->GetSystemSet();
        for (int32_t r = 2; r <= selection.GetNumRecords(); r += 5) {
          selection.SelectRecord(r, false);
        }
        source.GetFile()->CheckSystemSet();
        std::vector<int32_t> visited;
        if (batch) {
          EXPECT_TRUE(calc.CountSelectedRecords(3, [&visited](int32_t cell, int32_t) { visited.push_back(cell); }));
        } else {
          calc.ForEachSelectedRecord(
              [&](int32_t) { calc.VisitCells(3, [&visited](int32_t cell) { visited.push_back(cell); }); });
        }
        invalid = calc.GetInvalidRecordCount();
        return visited;
      };
      int32_t batchInvalid = 0;
      int32_t recordInvalid = 0;
      const std::vector<int32_t> batchVisits = visits(true, batchInvalid);
      const std::vector<int32_t> recordVisits = visits(false, recordInvalid);
      EXPECT_EQ(batchVisits, recordVisits) << grouping.name << ", MaxValue " << largest;
      EXPECT_EQ(batchInvalid, recordInvalid) << grouping.name << ", MaxValue " << largest;
      EXPECT_GT(batchVisits.size(), 900U) << grouping.name << ", MaxValue " << largest;
    }
  }
}

// A pass that only adds into its cells counts by value when one variable's values lie in several groups: each record
// is visited once, in the block of its value's groups, and the blocks folded into the cells after the pass give the
// sums of the record loop (each record adding its record number), whatever the number of workers; with two such
// variables every combination is visited as before.
TEST_F(BatchLoopTest, AnAdditivePassCountsByValueAndFoldsIntoTheRecordLoopsSums) {
  AddCasesAndPeople(2000);
  struct Grouping {
    const char* name;
    std::vector<std::pair<const char*, const char*>> x;
    std::vector<std::pair<const char*, const char*>> y;
    bool byValue;
  };
  const Grouping groupings[] = {
      {"values sharing their groups", {{"low", "0-4"}, {"high", "3-9"}}, {{"one", "1"}, {"two", "2"}}, true},
      {"single values and ranges over them",
       {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"all", "0-3"}, {"upper", "2-3"}},
       {{"one", "1"}, {"two", "2"}},
       true},
      {"wide groups first", {{"all", "0-9"}, {"three", "3"}, {"low", "0-4"}}, {{"one", "1"}, {"two", "2"}}, true},
      {"two variables", {{"low", "0-4"}, {"high", "3-9"}}, {{"one", "1-2"}, {"two", "2"}, {"any", "0-3"}}, false},
  };
  for (const Grouping& grouping : groupings) {
    for (const int32_t largest : {9, kWide}) {
      TSession session = session_;
      session.AddVariable(Variable("X", largest, grouping.x));
      session.AddVariable(Variable("Y", 3, grouping.y));
      session.AddVariable(Variable("M", 3, {{"zero", "0"}, {"some", "1-3"}}));
      // workers 0: the record loop.
      const auto sums = [&session, &grouping](int32_t workers, int32_t& invalid) {
        TestCalc calc(session);
        for (const auto& variable : calc.GetSession().GetVariables()) {
          calc.AddVar(*variable);
        }
        TObCalcDatabase source(&calc.GetSession(), TObCalcDatabase::kCases);
        const int32_t cells = RegisterInRows(calc, source, 3);
        QmSet& selection = source.GetFile()->GetSystemSet();
        for (int32_t r = 2; r <= selection.GetNumRecords(); r += 5) {
          selection.SelectRecord(r, false);
        }
        source.GetFile()->CheckSystemSet();
        std::vector<int64_t> sums(static_cast<size_t>(cells), 0);
        if (workers == 0) {
          EXPECT_TRUE(calc.ForEachSelectedRecord([&](int32_t record) {
            calc.VisitCells(3, [&sums, record](int32_t cell) { sums[static_cast<size_t>(cell)] += record; });
          }));
        } else {
          calc.SetMinimumRunRecords(64);
          calc.SetAdditiveCells(cells);
          std::vector<std::vector<int64_t>> blocks(static_cast<size_t>(workers));
          EXPECT_TRUE(calc.WalkSelectedRecords(
              3, workers,
              [&calc, &blocks](TCalcWalk& walk, int32_t worker) {
                std::vector<int64_t>& block = blocks[static_cast<size_t>(worker)];
                block.resize(static_cast<size_t>(calc.GetVisitedCells()), 0);
                for (int32_t read; (read = walk.Read()) > 0;) {
                  walk.VisitCells(3, read, [&block, &walk](int32_t cell, int32_t row) {
                    block[static_cast<size_t>(cell)] += walk.GetRecordNumber(row);
                  });
                }
              },
              [](int64_t) {}));
          EXPECT_EQ(calc.GetVisitedCells() > cells, grouping.byValue) << grouping.name;
          for (const std::vector<int64_t>& block : blocks) {
            calc.FoldVisitedCells<int64_t, int64_t>(block, sums);
          }
        }
        invalid = calc.GetInvalidRecordCount();
        return sums;
      };
      int32_t expectedInvalid = 0;
      const std::vector<int64_t> expected = sums(0, expectedInvalid);
      // X's values 10 to 12 lie outside the narrow rows, in no group of the wide ones.
      EXPECT_EQ(expectedInvalid > 0, largest == 9) << grouping.name;
      for (const int32_t workers : {1, 3}) {
        int32_t invalid = 0;
        EXPECT_EQ(sums(workers, invalid), expected)
            << grouping.name << ", MaxValue " << largest << ", " << workers << " workers";
        EXPECT_EQ(invalid, expectedInvalid) << grouping.name << ", " << workers << " workers";
      }
    }
  }
}

TEST(TCalcTest, AMergedVariableGetsItsOtherGroupInTheCalculationsCopyOnly) {
  TSession session(statistic_codes::kCaseListing);
  session.AddVariable(calc_test::Merged("Stage group", TSessionVar::kColumn, true,
                                        {{"Early", "{main.Stage} = 1"}, {"Late", "{main.Stage} = 3"}}));
  TestCalc calc(session);
  TSessionVar& copy = *calc.GetSession().GetVariable("Stage group");
  calc.AddVar(copy);
  const TCalcVar& var = calc.GetVar(0);
  EXPECT_EQ(var.GetGroupCount(), 3);
  EXPECT_TRUE(var.HasOtherGroup());
  EXPECT_STREQ(var.GetGroupStatement(0), "{main.Stage} = 1");
  EXPECT_STREQ(var.GetGroupStatement(2), "");
  ASSERT_EQ(copy.GetNumFormats(), 3);
  EXPECT_STREQ(copy.GetFormat(0)->GetLabel(), "Early");
  EXPECT_STREQ(copy.GetFormat(2)->GetLabel(), "[OTHER]");
  EXPECT_STREQ(copy.GetFormat(2)->GetValue(), "-1");
  const TSessionVar& original = *session.GetVariable("Stage group");
  EXPECT_EQ(original.GetNumFormats(), 2);
  EXPECT_STREQ(original.GetFormat(0)->GetLabel(), "Early~{main.Stage} = 1");
}

// Records every update it is sent, on the worker's thread, before the worker goes on.
class RecordingSink : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    texts.emplace_back(progress.text);
    overall.push_back(progress.overallPercent);
    step.push_back(progress.stepPercent);
  }
  std::vector<std::string> texts;
  std::vector<int16_t> overall;
  std::vector<int16_t> step;
};

TEST(QmCalcProgressTest, TheOverallPercentageCountsTheFinishedSteps) {
  RecordingSink sink;
  QmCalcProgress progress(&sink);
  progress.SetNumSteps(4);
  progress.SetCurrentStep(2);
  progress.Update("Counting", 50);
  progress.AdvanceStep();
  progress.Update(nullptr, 0);
  EXPECT_TRUE(progress.SetPercentComplete(100));
  EXPECT_EQ(sink.overall, (std::vector<int16_t>{62, 75, 100}));
  EXPECT_EQ(sink.texts, (std::vector<std::string>{"Counting", "Counting", "Counting"}));
  progress.Update(std::string(150, 'x').c_str(), 10);
  EXPECT_EQ(sink.texts.back(), std::string(101, 'x'));
}

TEST(QmCalcProgressTest, ACancelFromAnotherThreadStopsTheCalculation) {
  TSession session(statistic_codes::kCaseListing);
  TestCalc calc(session);
  EXPECT_TRUE(calc.IsRunning());
  std::thread gui([&calc] { calc.Cancel(); });
  gui.join();
  EXPECT_FALSE(calc.IsRunning());
  EXPECT_FALSE(calc.GetProgress().ShouldContinue());
  EXPECT_FALSE(calc.GetProgress().SetPercentComplete(5));
  EXPECT_EQ(calc.Calculate("unused"), TCalc::kUserCancel);
}

TEST(IsInFormatTest, RangesAreTestedInOrder) {
  const QmFormatLine line("1-3,7", "label", 'I');
  EXPECT_TRUE(IsInFormat(&line, 2));
  EXPECT_TRUE(IsInFormat(&line, 7));
  EXPECT_FALSE(IsInFormat(&line, 5));
  EXPECT_FALSE(IsInFormat(nullptr, 1));
}

}  // namespace
