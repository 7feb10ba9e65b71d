// The record source: conversions, the data files of a type, the related file's join, encoded headers and the batch
// walk.
#include "engine/catalog/ob_calc_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/catalog/encoded_header.h"
#include "engine/catalog/ob_batch_walk.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;

const std::vector<cbf_test::FieldShape> kConversionFields = {
    {"NUM", 'N', 4, 0, 10}, {"SGN", 'S'}, {"UNS", 'U'}, {"TXT", 'A', 4}};

// A 32-bit, a 16-bit and a double target between guards that no delivery may touch.
struct Targets {
  int64_t guard1 = 0x5A5A5A5A5A5A5A5A;
  int32_t int32 = 0;
  int64_t guard2 = 0x5A5A5A5A5A5A5A5A;
  int16_t int16 = 0;
  int64_t guard3 = 0x5A5A5A5A5A5A5A5A;
  double number = 0;
  int64_t guard4 = 0x5A5A5A5A5A5A5A5A;

  FldVal_Struct Slot(char type) {
    void* target = type == 'I' ? static_cast<void*>(&int32) : type == 'S' ? static_cast<void*>(&int16) : &number;
    return FldVal_Struct{'\0', type, target};
  }
  double Value(char type) const { return type == 'I' ? int32 : type == 'S' ? int16 : number; }
  bool GuardsIntact() const {
    return guard1 == 0x5A5A5A5A5A5A5A5A && guard2 == guard1 && guard3 == guard1 && guard4 == guard1;
  }
};

class RecordSourceTest : public calc_test::CalcFixture {
 protected:
  // Reads record n of the open data file and delivers it.
  static void Fetch(TObCalcDatabase& source, int32_t recordNumber) {
    CBFFile& file = *source.GetFile();
    file.GotoRecord(recordNumber);
    source.FillFields(*file.GetCurrentRecord());
  }
};

TEST_F(RecordSourceTest, EachStorageTypeReachesEachTargetTypeConverted) {
  session_.AddFile(TVellFile::kCase, Table("conv", kConversionFields,
                                           {{"41.5", "-1", "32767", "a"},
                                            {"-0.7", "5", "32768", "b"},
                                            {"-1.7", "0", "65535", "c"},
                                            {"100000.3", "0", "0", "d"}})
                                         .c_str());
  struct Case {
    const char* field;
    int32_t record;
    char target;
    double expected;
  };
  // Numbers round halves away from zero, as CBFRec::GetFields does: -0.7 gives -1 and -1.7 gives -2.
  const Case cases[] = {
      {"NUM", 1, 'I', 42},    {"NUM", 2, 'I', -1},    {"NUM", 3, 'I', -2},     {"NUM", 1, 'N', 41.5},
      {"NUM", 3, 'N', -1.7},  {"NUM", 1, 'S', 42},    {"NUM", 4, 'S', -31072}, {"SGN", 1, 'I', 65535},
      {"SGN", 1, 'S', -1},    {"SGN", 1, 'N', -1.0},  {"SGN", 2, 'I', 5},      {"UNS", 1, 'S', 32767},
      {"UNS", 3, 'I', 65535}, {"UNS", 3, 'N', 65535},
  };
  for (const Case& c : cases) {
    TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
    Targets targets;
    FldVal_Struct slot = targets.Slot(c.target);
    ASSERT_GE(source.RegisterField(c.field, &slot, true), 0);
    Fetch(source, c.record);
    EXPECT_EQ(targets.Value(c.target), c.expected) << c.field << " record " << c.record << " into " << c.target;
    EXPECT_TRUE(targets.GuardsIntact());
  }

  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  Targets targets;
  FldVal_Struct slot = targets.Slot('S');
  source.RegisterField("UNS", &slot, true);
  EXPECT_EQ(RaisedMessage([&] { Fetch(source, 2); }), "Unsigned short overflowed short buffer");
  EXPECT_EQ(qm_test::Raised([&] { Fetch(source, 2); }).GetClassName(), std::string("GetFields"));

  TObCalcDatabase text(&session_, TObCalcDatabase::kCases);
  FldVal_Struct textSlot = targets.Slot('I');
  EXPECT_EQ(text.RegisterField("TXT", &textSlot, true), 3);
  EXPECT_EQ(textSlot.sourceType, 'A');
  EXPECT_EQ(RaisedMessage([&] { Fetch(text, 1); }), "Unknown input field type");
}

TEST_F(RecordSourceTest, NamesNotFoundGiveMinusOneAndStillGetATarget) {
  session_.AddFile(TVellFile::kCase, Table("one", kConversionFields, {{"1", "2", "3", "x"}}).c_str());
  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  FldVal_Struct slot;
  EXPECT_EQ(source.RegisterField("NOSUCH", &slot, false), -1);
  EXPECT_NE(slot.target, nullptr);
  EXPECT_EQ(slot.targetType, 'N');
  EXPECT_EQ(source.GetFieldSlot("NOSUCH"), nullptr);
  EXPECT_EQ(source.GetFieldNumber("uns"), 2);
  FldVal_Struct own;
  EXPECT_EQ(source.RegisterField("UNS", &own, false), 2);
  ASSERT_NE(source.GetFieldSlot("Uns"), nullptr);
  EXPECT_EQ(source.GetFieldSlot("Uns")->sourceType, 'U');
  Fetch(source, 1);
  EXPECT_EQ(*static_cast<double*>(own.target), 3);
}

TEST_F(RecordSourceTest, EveryFileOfTheTypeOpensWithTheTypesHeader) {
  const std::vector<cbf_test::FieldShape> fields = {{"ID", 'N', 4, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "case" + std::to_string(i);
    session_.AddFile(TVellFile::kCase, Table(name, fields, {{std::to_string(10 * i + 1)}}).c_str());
    // Only the first file keeps a descriptor of its own; the others are read through the header entry.
    if (i > 0) {
      std::filesystem::remove(dir_.Path(name + ".qds"));
    }
  }
  session_.AddFile(TVellFile::kCaseHeader, dir_.Path("case0.qds").c_str());
  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  EXPECT_EQ(source.GetNumFiles(), 3);
  Targets targets;
  FldVal_Struct slot = targets.Slot('I');
  source.RegisterField("ID", &slot, true);
  source.OpenFile(2);
  EXPECT_EQ(std::string(source.GetFile()->GetFullPath().GetCString()), dir_.Path("case2.cbf"));
  Fetch(source, 1);
  EXPECT_EQ(targets.int32, 21);
}

class RelatedFileTest : public RecordSourceTest {
 protected:
  // Cases with a patient ID, joined to patients 2, 3, 5 and 7 whose R is ten times the ID.
  void CaseAndPatients(const std::vector<int>& caseIds) {
    calc_test::Rows cases;
    for (const int id : caseIds) {
      cases.push_back({std::to_string(id), "1"});
    }
    session_.AddFile(TVellFile::kCase, Table("cases", {{"PID", 'N', 4, 0, 1}, {"X", 'S', 0, 0, 0, 4}}, cases).c_str());
    session_.AddFile(TVellFile::kRelated, Table("patients", {{"PID", 'N', 4, 0, 1}, {"R", 'N', 4, 0, 1}},
                                                {{"2", "20"}, {"3", "30"}, {"5", "50"}, {"7", "70"}})
                                              .c_str());
    session_.SetSpecialString(special_strings::kLinkVars, "PID");
  }

  // The R of every case of the session's data file (a 32-bit target), by the batch walk or record by record, and
  // the lookups counted after them; message takes what was raised, or kNothingRaised. With all targets, R also
  // reaches a 16-bit and a double target, whose values follow each 32-bit one.
  static std::vector<int32_t> JoinEveryCase(const TSession& session, bool batch, std::string& message,
                                            bool allTargets = false) {
    TObCalcDatabase source(&session, TObCalcDatabase::kCases);
    Targets targets;
    FldVal_Struct slots[] = {targets.Slot('I'), targets.Slot('S'), targets.Slot('N')};
    source.RegisterField("R", &slots[0], true);
    if (allTargets) {
      source.RegisterField("R", &slots[1], true);
      source.RegisterField("R", &slots[2], true);
    }
    std::vector<int32_t> values;
    const auto take = [&values, &targets, allTargets] {
      values.push_back(targets.int32);
      if (allTargets) {
        values.push_back(targets.int16);
        values.push_back(static_cast<int32_t>(targets.number));
      }
    };
    message = RaisedMessage([&] {
      if (batch) {
        source.BeginSelectedRecords();
        for (int32_t count; (count = source.ReadSelectedRecords()) > 0;) {
          for (int32_t row = 0; row < count; ++row) {
            source.DeliverBatchRecord(row);
            take();
          }
        }
      } else {
        for (int32_t r = 1; r <= source.GetFile()->GetNumRecords(); ++r) {
          Fetch(source, r);
          take();
        }
      }
    });
    values.push_back(static_cast<int32_t>(source.GetNumRelatedLookups()));
    return values;
  }

  static constexpr const char* kNothingRaised = "(nothing raised)";
};

TEST_F(RelatedFileTest, RunsOfEqualLinkValuesAreSearchedOnce) {
  CaseAndPatients({3, 3, 5, 5, 5, 2, 7});
  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  Targets targets;
  FldVal_Struct slot = targets.Slot('I');
  EXPECT_EQ(source.RegisterField("R", &slot, true), source.GetDataFieldCount() + 1);
  EXPECT_EQ(source.GetLinkCount(), 1);
  std::vector<int32_t> values;
  for (int32_t r = 1; r <= 7; ++r) {
    Fetch(source, r);
    values.push_back(targets.int32);
  }
  EXPECT_EQ(values, (std::vector<int32_t>{30, 30, 50, 50, 50, 20, 70}));
  EXPECT_EQ(source.GetNumRelatedLookups(), 4);
}

// A field of the related file whose link variable the data file lacks (a population file beside a patient file
// linked by the patient ID) is no field these records can read: the source says it has none, and the calculation's
// set-up refuses the variable naming its key, where the field-not-found error ended the run naming only the field.
TEST_F(RelatedFileTest, ARelatedFieldWithoutTheLinkInTheDataFileIsNotFound) {
  CaseAndPatients({2, 3});
  session_.SetSpecialString(special_strings::kLinkVars, "PID~Y");
  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  Targets targets;
  FldVal_Struct slot = targets.Slot('I');
  EXPECT_EQ(source.RegisterField("R", &slot, true), -1);
  EXPECT_EQ(source.GetLinkCount(), 0);
  EXPECT_EQ(source.RegisterField("X", &slot, true), 1);
}

// Below the smallest key, between keys and above the largest, by the halving search and by the search onward from
// the last row found.
TEST_F(RelatedFileTest, ALinkValueOutsideTheRelatedKeysIsNotFound) {
  CaseAndPatients({1, 3, 4, 7, 9});
  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  Targets targets;
  FldVal_Struct slot = targets.Slot('I');
  source.RegisterField("R", &slot, true);
  EXPECT_EQ(RaisedMessage([&] { Fetch(source, 1); }), "Related record not found!\n  Relate field # 1:  1");
  Fetch(source, 2);
  EXPECT_EQ(targets.int32, 30);
  EXPECT_EQ(RaisedMessage([&] { Fetch(source, 3); }), "Related record not found!\n  Relate field # 1:  4");
  Fetch(source, 4);
  EXPECT_EQ(targets.int32, 70);
  EXPECT_EQ(RaisedMessage([&] { Fetch(source, 5); }), "Related record not found!\n  Relate field # 1:  9");
}

TEST_F(RelatedFileTest, RelatedValuesReachSixteenBitAndDoubleTargetsAndNothingElse) {
  CaseAndPatients({5, 2});
  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  Targets targets;
  FldVal_Struct shortSlot = targets.Slot('S');
  FldVal_Struct doubleSlot = targets.Slot('N');
  source.RegisterField("R", &shortSlot, true);
  source.RegisterField("R", &doubleSlot, true);
  Fetch(source, 1);
  EXPECT_EQ(targets.int16, 50);
  EXPECT_EQ(targets.number, 50.0);
  Fetch(source, 2);
  EXPECT_EQ(targets.int16, 20);
  EXPECT_EQ(targets.number, 20.0);
  EXPECT_TRUE(targets.GuardsIntact());
}

// Empty "~" tokens once lowered the link count after the related targets were placed, so that link values landed
// on shared entries and a record could get the previous record's related values.
TEST_F(RelatedFileTest, EmptyLinkTokensAreDropped) {
  int tables = 0;
  for (const char* linkVars : {"A~~B", "A~B~", "~A~B"}) {
    const std::string suffix = std::to_string(++tables);
    TSession session(statistic_codes::kCaseListing);
    session.AddFile(TVellFile::kCase, Table("cases" + suffix, {{"A", 'N', 4, 0, 1}, {"B", 'N', 4, 0, 1}},
                                            {{"1", "2"}, {"2", "1"}, {"1", "1"}})
                                          .c_str());
    session.AddFile(TVellFile::kRelated,
                    Table("links" + suffix, {{"A", 'N', 4, 0, 1}, {"B", 'N', 4, 0, 1}, {"R", 'N', 4, 0, 1}},
                          {{"1", "1", "11"}, {"1", "2", "12"}, {"2", "1", "21"}})
                        .c_str());
    session.SetSpecialString(special_strings::kLinkVars, linkVars);
    TObCalcDatabase source(&session, TObCalcDatabase::kCases);
    Targets targets;
    FldVal_Struct slot = targets.Slot('I');
    source.RegisterField("R", &slot, true);
    EXPECT_EQ(source.GetLinkCount(), 2) << linkVars;
    std::vector<int32_t> values;
    for (int32_t r = 1; r <= 3; ++r) {
      Fetch(source, r);
      values.push_back(targets.int32);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{12, 21, 11})) << linkVars;
  }
}

TEST_F(RelatedFileTest, TheBatchWalkDeliversWhatFillFieldsDelivers) {
  CaseAndPatients({2, 3, 3, 5, 7, 7, 2, 5, 3, 7});
  TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
  Targets targets;
  FldVal_Struct relatedSlot = targets.Slot('I');
  FldVal_Struct idSlot = targets.Slot('N');
  source.RegisterField("R", &relatedSlot, true);
  source.RegisterField("PID", &idSlot, true);
  QmSet& selection = source.GetFile()->GetSystemSet();
  for (const int32_t r : {2, 5, 6}) {
    selection.SelectRecord(r, false);
  }
  source.GetFile()->CheckSystemSet();
  std::vector<std::vector<double>> walked;
  source.BeginSelectedRecords();
  for (int32_t count; (count = source.ReadSelectedRecords()) > 0;) {
    for (int32_t row = 0; row < count; ++row) {
      source.DeliverBatchRecord(row);
      walked.push_back(
          {static_cast<double>(source.GetBatchRecordNumber(row)), targets.number, static_cast<double>(targets.int32)});
    }
  }
  std::vector<std::vector<double>> fetched;
  for (int32_t r = source.GetFile()->GotoFirstRecord(); r != 0; r = source.GetFile()->NextRecord()) {
    source.FillFields(*source.GetFile()->GetCurrentRecord());
    fetched.push_back({static_cast<double>(r), targets.number, static_cast<double>(targets.int32)});
  }
  EXPECT_EQ(walked, fetched);
  ASSERT_EQ(walked.size(), 7u);
  EXPECT_EQ(walked[4], (std::vector<double>{8, 5, 50}));
}

// Data records in the related file's key order are joined by a merge walk (the row found last or the one after it);
// a key behind, beyond a gap or missing goes back to the search. Both walks find the same rows with as many lookups
// and raise the same message.
TEST_F(RelatedFileTest, TheBatchJoinInKeyOrderFindsWhatTheSearchFinds) {
  const struct {
    std::vector<int> ids;
    const char* raised;
  } kCases[] = {
      {{2, 2, 3, 5, 5, 7, 3, 3, 5, 7, 2, 7}, kNothingRaised},
      {{2, 3, 7, 7, 5}, kNothingRaised},
      {{2, 3, 4, 5}, "Related record not found!\n  Relate field # 1:  4"},
      {{3, 5, 7, 8}, "Related record not found!\n  Relate field # 1:  8"},
      {{2, 2, 31, 32, 39, 3, 38}, kNothingRaised},
      {{3, 30, 39, 40}, "Related record not found!\n  Relate field # 1:  40"},
      {{2, 29, 34}, kNothingRaised},
  };
  // Patients 2, 3, 5, 7 and 20 to 39, R ten times the ID: a gap of more rows than the walk passes one by one.
  calc_test::Rows related = {{"2", "20"}, {"3", "30"}, {"5", "50"}, {"7", "70"}};
  for (int id = 20; id < 40; ++id) {
    related.push_back({std::to_string(id), std::to_string(10 * id)});
  }
  int tables = 0;
  for (const auto& [ids, raised] : kCases) {
    const std::string suffix = std::to_string(++tables);
    calc_test::Rows cases;
    for (const int id : ids) {
      cases.push_back({std::to_string(id)});
    }
    TSession session(statistic_codes::kCaseListing);
    session.AddFile(TVellFile::kCase, Table("ordered" + suffix, {{"PID", 'N', 4, 0, 1}}, cases).c_str());
    session.AddFile(TVellFile::kRelated,
                    Table("keyed" + suffix, {{"PID", 'N', 4, 0, 1}, {"R", 'N', 4, 0, 1}}, related).c_str());
    session.SetSpecialString(special_strings::kLinkVars, "PID");
    std::string batchMessage;
    std::string recordMessage;
    const std::vector<int32_t> batchValues = JoinEveryCase(session, true, batchMessage);
    const std::vector<int32_t> recordValues = JoinEveryCase(session, false, recordMessage);
    EXPECT_EQ(batchMessage, raised) << suffix;
    EXPECT_EQ(recordMessage, raised) << suffix;
    if (std::strcmp(raised, kNothingRaised) == 0) {
      EXPECT_EQ(batchValues, recordValues) << suffix;
    }
  }
}

// Patients 2, 3, 5, 7 and 20 to 39 (R ten times the ID), their rows found from their keys: 20 to 39 alone
// (consecutive keys) and all of them (keys with gaps); from blocks the walk reads: with patient 500 as well (keys too
// far apart) and by two link variables (tens and units of the ID); by the search: with patient 25 twice (keys not
// strictly ascending).
// Every case gets the R of its patient in each type of target, or the first ID without one raises the message, by the
// batch walk and record by record alike.
TEST_F(RelatedFileTest, EachWayOfFindingRelatedRowsJoinsEveryCase) {
  std::vector<int> gapped = {2, 3, 5, 7};
  for (int id = 20; id < 40; ++id) {
    gapped.push_back(id);
  }
  std::vector<int> farApart = gapped;
  farApart.push_back(500);
  std::vector<int> repeated = gapped;
  repeated.insert(std::find(repeated.begin(), repeated.end(), 25), 25);
  const struct {
    const char* name;
    std::vector<int> patients;
    bool twoLinks;
  } kRelated[] = {
      {"consecutive", std::vector<int>(gapped.begin() + 4, gapped.end()), false},
      {"gapped", gapped, false},
      {"far apart", farApart, false},
      {"repeated", repeated, false},
      {"two links", gapped, true},
  };
  const std::vector<std::vector<int>> kCaseIds = {
      {20, 20, 21, 25, 25, 39, 22, 22, 30, 39, 20},
      {2, 2, 3, 5, 5, 7, 3, 3, 5, 7, 2, 7, 20, 31},
      {20, 24, 4, 30},
      {1, 20},
      {21, 39, 40},
      {20, 500, 39},
      {20, -5},
  };
  int tables = 0;
  for (const auto& [name, patients, twoLinks] : kRelated) {
    const bool two = twoLinks;
    const auto links = [two](int id) {
      return two ? std::vector<std::string>{std::to_string(id / 10), std::to_string(id % 10)}
                 : std::vector<std::string>{std::to_string(id)};
    };
    const std::vector<cbf_test::FieldShape> linkFields =
        two ? std::vector<cbf_test::FieldShape>{{"A", 'N', 4, 0, 1}, {"B", 'N', 4, 0, 1}}
            : std::vector<cbf_test::FieldShape>{{"PID", 'N', 4, 0, 1}};
    std::vector<cbf_test::FieldShape> relatedFields = linkFields;
    relatedFields.push_back({"R", 'N', 4, 0, 1});
    calc_test::Rows related;
    for (const int id : patients) {
      related.push_back(links(id));
      related.back().push_back(std::to_string(10 * id));
    }
    for (const std::vector<int>& ids : kCaseIds) {
      const std::string suffix = std::to_string(++tables);
      calc_test::Rows cases;
      std::vector<int32_t> expected;
      std::string raised = kNothingRaised;
      for (const int id : ids) {
        cases.push_back(links(id));
        if (raised == kNothingRaised && std::find(patients.begin(), patients.end(), id) == patients.end()) {
          raised = "Related record not found!";
          for (size_t k = 0; k < links(id).size(); ++k) {
            raised += "\n  Relate field # " + std::to_string(k + 1) + ":  " + links(id)[k];
          }
        }
        expected.insert(expected.end(), 3, 10 * id);
      }
      TSession session(statistic_codes::kCaseListing);
      session.AddFile(TVellFile::kCase, Table("cases" + suffix, linkFields, cases).c_str());
      session.AddFile(TVellFile::kRelated, Table("patients" + suffix, relatedFields, related).c_str());
      session.SetSpecialString(special_strings::kLinkVars, two ? "A~B" : "PID");
      std::string batchMessage;
      std::string recordMessage;
      const std::vector<int32_t> batchValues = JoinEveryCase(session, true, batchMessage, true);
      const std::vector<int32_t> recordValues = JoinEveryCase(session, false, recordMessage, true);
      EXPECT_EQ(batchMessage, raised) << name << " " << suffix;
      EXPECT_EQ(recordMessage, raised) << name << " " << suffix;
      if (raised == kNothingRaised) {
        EXPECT_EQ(batchValues, recordValues) << name << " " << suffix;
        EXPECT_EQ(std::vector<int32_t>(batchValues.begin(), batchValues.end() - 1), expected) << name << " " << suffix;
      }
    }
  }
}

// Walks over disjoint ranges of the cases, each on a thread of its own, with the related rows found from their keys
// (consecutive IDs, or every seventh missing), from blocks (IDs five apart) and by the search (every seventh ID
// twice): together they give each case the R of its patient.
TEST_F(RelatedFileTest, WalksOnSeveralThreadsJoinEveryCase) {
  constexpr int kPatients = 3000;
  constexpr int kCaseCount = 12000;
  constexpr int32_t kWalks = 4;
  const struct {
    const char* name;
    int step;
    int seventh;
  } kRelated[] = {{"consecutive", 1, 1}, {"gapped", 1, 0}, {"far apart", 5, 1}, {"repeated", 1, 2}};
  int tables = 0;
  for (const auto& [name, step, seventh] : kRelated) {
    // Patients step apart, each once but every seventh as often as seventh says.
    std::vector<int> patients;
    for (int i = 1; i <= kPatients; ++i) {
      patients.insert(patients.end(), i % 7 == 0 ? seventh : 1, i * step);
    }
    // The cases follow the patients, four each, but every 50th jumps elsewhere.
    calc_test::Rows cases;
    std::vector<int32_t> expected;
    for (int c = 0; c < kCaseCount; ++c) {
      const size_t at = c % 50 == 0 ? static_cast<size_t>(c) * 7919 % patients.size() : c / 4 % patients.size();
      cases.push_back({std::to_string(patients[at])});
      expected.push_back(10 * patients[at]);
    }
    // A wide text field makes the related records long, so that the walks read several blocks of them.
    calc_test::Rows related;
    for (const int id : patients) {
      related.push_back({std::to_string(id), std::to_string(10 * id), "x"});
    }
    const std::string suffix = std::to_string(++tables);
    TSession session(statistic_codes::kCaseListing);
    session.AddFile(TVellFile::kCase, Table("cases" + suffix, {{"PID", 'N', 4, 0, 1}}, cases).c_str());
    session.AddFile(
        TVellFile::kRelated,
        Table("patients" + suffix, {{"PID", 'N', 4, 0, 1}, {"R", 'N', 4, 0, 1}, {"NOTE", 'A', 250}}, related).c_str());
    session.SetSpecialString(special_strings::kLinkVars, "PID");
    TObCalcDatabase source(&session, TObCalcDatabase::kCases);
    Targets targets;
    FldVal_Struct slot = targets.Slot('I');
    source.RegisterField("R", &slot, true);
    constexpr int32_t kEach = kCaseCount / kWalks;
    std::vector<std::vector<int32_t>> joined(kWalks);
    std::vector<std::string> raised(kWalks);
    std::unique_ptr<TObBatchWalk> first = source.NewWalk(1, kEach);
    std::vector<std::thread> threads;
    for (int32_t w = 0; w < kWalks; ++w) {
      threads.emplace_back([&, w] {
        raised[static_cast<size_t>(w)] = RaisedMessage([&] {
          std::unique_ptr<TObBatchWalk> walk =
              w == 0 ? std::move(first) : source.NewWalk(w * kEach + 1, (w + 1) * kEach);
          for (int32_t count; (count = walk->Read()) > 0;) {
            const int32_t* values = walk->GetColumn(&targets.int32);
            joined[static_cast<size_t>(w)].insert(joined[static_cast<size_t>(w)].end(), values, values + count);
          }
        });
      });
    }
    std::vector<int32_t> walked;
    for (int32_t w = 0; w < kWalks; ++w) {
      threads[static_cast<size_t>(w)].join();
      EXPECT_EQ(raised[static_cast<size_t>(w)], kNothingRaised) << name;
      walked.insert(walked.end(), joined[static_cast<size_t>(w)].begin(), joined[static_cast<size_t>(w)].end());
    }
    EXPECT_EQ(walked, expected) << name;
  }
}

TEST(EncodedHeaderTest, ADocumentComesBackFromItsEncodedForm) {
  io_test::TempDir dir;
  QmIniFile document;
  QmIniSection& info = document.AddSection("FileInfo");
  info.AddLine("NumberOfFields", "2");
  info.AddLine("Information", "a=b <| c");
  document.AddSection("Empty");
  QmIniSection& field = document.AddSection("Field1");
  field.AddLine("FieldName", "Age at Diagnosis");
  const std::string path = dir.Path("header.qde");
  WriteEncodedHeader(document, path.c_str());
  // Nothing of the text is readable in the file.
  EXPECT_EQ(io_test::ReadAll(path).find("FieldName"), std::string::npos);

  QmIniFile decoded;
  ReadEncodedHeader(decoded, path.c_str());
  ASSERT_EQ(decoded.GetNumSections(), 2);
  EXPECT_STREQ(decoded.GetSection(0)->GetName(), "[FileInfo]");
  EXPECT_STREQ(decoded.GetSection("FileInfo")->GetString("Information", ""), "a=b <| c");
  EXPECT_STREQ(decoded.GetSection("Field1")->GetString("FieldName", ""), "Age at Diagnosis");
  QmIniFile none;
  EXPECT_THROW(ReadEncodedHeader(none, dir.Path("missing.qde").c_str()), QmException);
}

// The sections, keys and values of a document with lines, one line each.
std::string Contents(QmIniFile& document) {
  std::string contents;
  for (int32_t s = 0; s < document.GetNumSections(); ++s) {
    QmIniSection& section = *document.GetSection(s);
    if (section.GetNumLines() == 0) {
      continue;
    }
    contents += std::string(section.GetName()) + "\n";
    for (int32_t l = 0; l < section.GetNumLines(); ++l) {
      contents += std::string(section.GetLine(l).GetKey()) + "=" + section.GetLine(l).GetValue() + "\n";
    }
  }
  return contents;
}

// incid.qde was written from incid.qds by a script of its own (tests/fixtures/qde/make_qde.py).
TEST(EncodedHeaderTest, AnIndependentlyEncodedHeaderDecodesToItsText) {
  QmIniFile decoded;
  ReadEncodedHeader(decoded, ORBALUX_FIXTURES "/qde/incid.qde");
  QmIniFile text(ORBALUX_FIXTURES "/qds/incid.qds", true, false, QM_IO_READ);
  EXPECT_EQ(Contents(decoded), Contents(text));
  EXPECT_GT(decoded.GetNumSections(), 2);
}

TEST_F(RecordSourceTest, AnEncodedHeaderIsDecodedOnlyForTheLowerCaseExtension) {
  const std::string data = Table("coded", kConversionFields, {{"2.5", "7", "9", "z"}});
  QmIniFile plain(dir_.Path("coded.qds").c_str(), true, false, 769);
  WriteEncodedHeader(plain, dir_.Path("coded.qde").c_str());
  std::filesystem::copy_file(dir_.Path("coded.qds"), dir_.Path("copy.QDE"));
  std::filesystem::remove(dir_.Path("coded.qds"));
  for (const char* header : {"coded.qde", "copy.QDE"}) {
    TSession session(statistic_codes::kCaseListing);
    session.AddFile(TVellFile::kCase, data.c_str());
    session.AddFile(TVellFile::kCaseHeader, dir_.Path(header).c_str());
    TObCalcDatabase source(&session, TObCalcDatabase::kCases);
    Targets targets;
    FldVal_Struct slot = targets.Slot('I');
    ASSERT_EQ(source.RegisterField("SGN", &slot, true), 1) << header;
    Fetch(source, 1);
    EXPECT_EQ(targets.int32, 7) << header;
  }
}

}  // namespace
