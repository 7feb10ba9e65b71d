// The binary session record, built byte by byte from the record's tables for every version read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/session/case_listing_parameters.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_statement_checks.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_set.h"
#include "tests/engine/support/record_bytes.h"
#include "tests/engine/support/session_expectations.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;
using record_test::ExpectSame;
using record_test::RecordBytes;
using record_test::StreamOf;

// One grouping of a variable in the order the record stores it. The third string is written from
// version 114 on and dropped silently for 113.
struct Format {
  std::string label;
  std::string value;
  std::string raw;
};

// One variable record of the given version.
struct VariableFields {
  // The defaults describe a small valid row variable, so a test sets just the fields it is about.
  // Here base and name are equal; a variable without a name of its own needs name set to the empty
  // string.
  std::string base = "Age";
  std::string name = "Age";
  std::string conversion;
  int32_t dimension = 0;
  int32_t level = 0;
  int32_t type = 0;
  bool addOther = false;
  int32_t origin = 0;
  int32_t recordType = 0;
  int32_t maxValue = 0;
  int32_t ungrouped = 0;
  int32_t nonDiscrete = 0;
  std::vector<Format> formats;
  // Appended as it stands after the formats, with no length in front. Left empty it adds no bytes.
  std::string events;  // the set's stream form, for Type 10

  // Lays the fields out in the record's order, leaving out those a version does not have. Version
  // 113 has none of the optional ones; 114 adds origin and the raw labels, 115 the conversion, 116
  // the add-other flag and 123 the record type. The fields carry no tags, so one field too many or
  // too few shifts all that follow.
  std::string Bytes(int32_t version) const {
    RecordBytes bytes;
    bytes.Text(base).Text(name);
    if (version >= 115) {
      bytes.Text(conversion);
    }
    // Widths are part of the layout: the level takes 16 bits between two 32-bit numbers. Changing
    // one of them moves the rest of the record.
    bytes.I32(dimension).I16(level).I32(type);
    if (version >= 116) {
      bytes.U8(addOther ? 1 : 0);
    }
    if (version >= 114) {
      bytes.I32(origin);
    }
    if (version >= 123) {
      bytes.I32(recordType);
    }
    // The format count comes from the list itself, so it matches what follows. A test that needs a
    // wrong count has to patch the finished bytes.
    bytes.I32(maxValue).I16(ungrouped).I16(nonDiscrete).I16(static_cast<int32_t>(formats.size()));
    for (const Format& format : formats) {
      bytes.Text(format.label).Text(format.value);
      if (version >= 114) {
        bytes.Text(format.raw);
      }
    }
    return bytes.Raw(events).Bytes();
  }
};

// A whole record; parameters are given by number, the others are 0.
struct RecordFields {
  // The newest version the tests read; 125 is refused. Tests of older layouts lower this number,
  // and Bytes then leaves out what that version lacks.
  int32_t version = 124;
  std::vector<std::pair<int32_t, double>> parameters;
  std::string database = "Registry 9";
  std::string rateTable;
  std::vector<std::pair<int32_t, std::string>> files;
  std::string standardPopulation;  // before 118
  std::vector<std::tuple<std::string, std::string, int32_t>> subsets;
  std::vector<VariableFields> variables;
  // A full list is 63 strings, numbers 0 to 62. Packed user descriptions are pushed behind it, so
  // the first of them becomes string 63.
  std::vector<std::string> specialStrings = std::vector<std::string>(63);
  std::vector<std::string> titles;
  std::string interval;
  std::string matrixInterval;
  std::string standardYear;
  std::string nested;

  // Builds the expected bytes without using the session's own writer, so writer and reader are
  // each held against a second description of the layout. The version decides which slots and
  // strings appear, and it is passed on to each variable.
  std::string Bytes() const {
    RecordBytes bytes;
    // The length 6 is given because the signature ends in a zero byte; without it the string would
    // stop after the five letters.
    bytes.Raw(std::string("ZSess\0", 6)).I16(version);
    // A parameter number has to lie within 0 to 69, since it is used as an index without a check.
    std::vector<double> values(70, 0);
    for (const auto& [index, value] : parameters) {
      values[static_cast<size_t>(index)] = value;
    }
    for (int32_t i = 0; i < 70; ++i) {
      // Before version 122 a record holds slots 0-9 and 20-49, which makes 40 numbers in place of
      // 70. A value a test gives for slot 55 is therefore not written for version 121.
      if (version >= 122 || i < 10 || (i >= 20 && i < 50)) {
        bytes.F64(values[static_cast<size_t>(i)]);
      }
    }
    bytes.Text(database).Text(rateTable).I16(static_cast<int32_t>(files.size()));
    for (const auto& [type, path] : files) {
      bytes.I32(type).Text(path);
    }
    // Sits between the files and the subsets. Left out for an older version, its place would be
    // taken by the subset count.
    if (version < 118) {
      bytes.Text(standardPopulation);
    }
    bytes.I16(static_cast<int32_t>(subsets.size()));
    for (const auto& [statement, display, type] : subsets) {
      bytes.Text(statement).Text(display).I32(type);
    }
    bytes.I16(static_cast<int32_t>(variables.size()));
    for (const VariableFields& variable : variables) {
      bytes.Raw(variable.Bytes(version));
    }
    // Both lists have the same form, a 16-bit count followed by the texts, and the special strings
    // have to come first.
    for (const auto* list : {&specialStrings, &titles}) {
      bytes.I16(static_cast<int32_t>(list->size()));
      for (const std::string& text : *list) {
        bytes.Text(text);
      }
    }
    // The nested record comes last and without a length, as complete bytes with its own signature
    // and version.
    return bytes.Text(interval).Text(matrixInterval).Text(standardYear).Raw(nested).Bytes();
  }
};

std::string WrittenRecord(const TSession& session) {
  return record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
}

// The session is taken by value, so a test can supply starting values and still keep its own
// object unchanged. What an old record does not hold shows through from that start. An exception
// from Read passes straight to the caller.
TSession ReadRecord(const std::string& bytes, TSession session = TSession(statistic_codes::kFrequency)) {
  session.Read(*StreamOf(bytes));
  return session;
}

// Reads into a new frequency session, so whatever the result shares with the original came through
// the bytes.
TSession RoundTrip(const TSession& session) {
  return ReadRecord(WrittenRecord(session));
}

// A session that fills every field of the record.
TSession FullSession() {
  TSession session(statistic_codes::kAgeAdjustedRates);
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  session.SetParameter(rate_parameters::kPLevelApcToZero, 0.95);
  session.SetParameter(69, -3.5);  // the record's last slot, named in no map: a number as data
  session.SetDatabase("Registry 9");
  session.SetRateTable("US 2000");
  session.AddFile(TVellFile::kCase, "incidence.cbf");
  session.AddFile(TVellFile::kStdPop, "");
  session.AddSubset("{main.Sex}=1\r\n", "Sex = Male", TSubset::kSecondary);
  TSessionVar age("Age", TSessionVar::kRow, 18, TSessionVar::kUserAge);
  age.SetName("Age groups");
  age.SetConversion("years");
  age.SetOrigin(TSessionVar::kUser);
  age.SetRecordType(TSessionVar::kEventRecord);
  age.SetAddOther(true);
  age.SetUngrouped(3);
  age.AddFormat("00-49", "0-9", nullptr);
  age.AddFormat("50+", "10-18", "raw");
  session.AddVariable(age);
  TSessionVar event("Event", TSessionVar::kColumn, 0, TSessionVar::kMpSirEvent);
  QmSet events(12);
  // In the record the selected numbers become bits, the highest bit first: 1, 2, 3 and 7 give 0x80
  // + 0x40 + 0x20 + 0x02 = 0xE2. Records 8 to 12 are not selected, so the second byte is 0.
  for (int32_t selected : {1, 2, 3, 7}) {
    events.SelectRecord(selected, true);
  }
  event.SetEvents(&events);
  session.AddVariable(event);
  session.SetSpecialString(special_strings::kCitation, "Citation");
  session.AddTitleLine("Incidence");
  session.AddTitleLine("");
  session.SetInterval("1-5");
  session.SetMatrixInterval("5");
  session.SetStandardYear("2000 US Std");
  return session;
}

TEST(SessionRecordTest, WritesVersion124ByteForByte) {
  const TSession session = FullSession();
  RecordFields expected;
  // Slot 0 is the statistic, 2 for age-adjusted rates. FullSession does not set slot 3: a new rate
  // session starts with 1 there. Slots 26, 35 and 69 are the values it does set.
  expected.parameters = {{0, 2}, {3, 1}, {26, 0.95}, {35, 2}, {69, -3.5}};
  expected.rateTable = "US 2000";
  // An empty file name is still an entry: type 9 is written with an empty text and counts toward
  // the two files.
  expected.files = {{1, "incidence.cbf"}, {9, ""}};
  expected.subsets = {{"{main.Sex}=1\r\n", "Sex = Male", 2}};
  VariableFields event;
  event.base = "Event";
  // FullSession gives this variable no name, so the record holds an empty one beside the base
  // "Event".
  event.name = "";
  event.dimension = 1;
  event.type = 10;
  // The set of 12 records with 1, 2, 3 and 7: bitmap bytes E2 00, the 0 followed by its run count 1.
  event.events = RecordBytes().I16(12).Header(11, 400).I32(12).I32(2).I32(4).U8(0xE2).U8(0).U8(1).Bytes();
  VariableFields age;
  age.name = "Age groups";
  age.conversion = "years";
  age.type = 1;
  age.addOther = true;
  age.origin = 1;
  age.recordType = 2;
  age.maxValue = 18;
  age.ungrouped = 3;
  // Nobody sets this number. It counts the groupings whose value is a range, here "0-9" and
  // "10-18".
  age.nonDiscrete = 2;
  // The null raw label passed for the first grouping is stored as an empty text.
  age.formats = {{"00-49", "0-9", ""}, {"50+", "10-18", "raw"}};
  expected.variables = {age, event};
  expected.specialStrings[49] = "Citation";
  expected.titles = {"Incidence", ""};
  expected.interval = "1-5";
  expected.matrixInterval = "5";
  expected.standardYear = "2000 US Std";
  EXPECT_EQ(WrittenRecord(session), expected.Bytes());

  // Reads the hand-built bytes, not the writer's output, so a mistake made alike in Write and Read
  // could not cancel out.
  const TSession read = ReadRecord(expected.Bytes());
  ExpectSame(read, session);
  EXPECT_EQ(read.GetParameter(rate_parameters::kPackedDescriptions), 0);
}

// A user description is stored as an extra special string, made of the variable's position in
// three digits and then the text. Parameter 18 holds how many there are, which is how the reader
// knows where the session's own strings end.
TEST(SessionRecordTest, UserDescriptionsTravelAmongTheSpecialStrings) {
  TSession session(statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  for (const char* name : {"a", "b", "c"}) {
    TSessionVar variable(name, TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
    variable.SetName(name);
    session.AddVariable(variable);
  }
  session.AddVariable(TSessionVar());
  session.GetVariable("a")->SetUserDescription("First variable");
  session.GetVariable("c")->SetUserDescription("Third");
  const std::string bytes = WrittenRecord(session);

  RecordFields expected;
  // Slot 18 is 2 because two of the four variables have a description.
  expected.parameters = {{0, 1}, {3, 1}, {18, 2}, {35, 2}};
  expected.database = "";
  for (const char* name : {"a", "b", "c"}) {
    VariableFields variable;
    variable.base = variable.name = name;
    // Taken before the push, so the levels become 0, 1 and 2, the order within the dimension.
    variable.level = static_cast<int32_t>(expected.variables.size());
    expected.variables.push_back(variable);
  }
  VariableFields unnamed;
  unnamed.base = unnamed.name = "";
  unnamed.type = 2;
  unnamed.level = 3;
  expected.variables.push_back(unnamed);
  // "b" has no description and gets no string, yet it keeps its position, so "c" is written as 002
  // and not 001.
  expected.specialStrings.push_back("000First variable");
  expected.specialStrings.push_back("002Third");
  EXPECT_EQ(bytes, expected.Bytes());
  // The packing exists in the record alone. Writing takes a const session and must not leave the
  // extra strings or the count behind in it.
  EXPECT_EQ(session.GetNumSpecialStrings(), 63);
  EXPECT_EQ(session.GetParameter(rate_parameters::kPackedDescriptions), 0);

  const TSession read = ReadRecord(bytes);
  ExpectSame(read, session);
  EXPECT_STREQ(read.GetVariable("c")->GetUserDescription(), "Third");
}

TEST(SessionRecordTest, OlderVersionsAreBroughtUpToDate) {
  // Version 121 holds parameters 0-9 and 20-49; the others keep the values the session had. The slots 49 and 55,
  // named in no rate or frequency map, are numbers as data on either side of that range.
  RecordFields crude;
  crude.version = 121;
  // Slot 20 carries the decimal places in this old rate layout, and the test expects the 2 under
  // kDefaultDecimalPlaces, which is slot 35 in the current one.
  crude.parameters = {{0, 1}, {9, 4}, {20, 2}, {49, 6}};
  TSession before(statistic_codes::kFrequency);
  before.SetParameter(frequency_parameters::kPopulationDivisor, 100);
  before.SetParameter(55, 7);
  const TSession read121 = ReadRecord(crude.Bytes(), before);
  // The session keeps the number of the version it was read from, although its values are brought
  // up to date.
  EXPECT_EQ(read121.GetVersion(), 121);
  EXPECT_EQ(read121.GetParameter(rate_parameters::kDefaultDecimalPlaces), 2);
  EXPECT_EQ(read121.GetParameter(rate_parameters::kMatchCount), 4);
  EXPECT_EQ(read121.GetParameter(49), 6);
  EXPECT_EQ(read121.GetParameter(rate_parameters::kPopulationDivisor), 100);
  EXPECT_EQ(read121.GetParameter(55), 7);
  EXPECT_EQ(read121.GetParameter(rate_parameters::kNonWeightedApcs), 0);

  // The same content under an older number: just the version makes the two flags below come out as
  // 1, where 121 left the non-weighted one at 0.
  crude.version = 119;
  const TSession read119 = ReadRecord(crude.Bytes());
  EXPECT_EQ(read119.GetParameter(rate_parameters::kNonWeightedApcs), 1);
  EXPECT_EQ(read119.GetParameter(rate_parameters::kMinimumAge), 1);

  RecordFields withPopulation;
  withPopulation.version = 117;
  withPopulation.files = {{1, "cases"}};
  // Such a record names its population file outside the file list. Reading turns it into two more
  // files, the population itself and a header with an empty name, so one file becomes three.
  withPopulation.standardPopulation = "stdpop.cbf";
  const TSession read117 = ReadRecord(withPopulation.Bytes());
  ASSERT_EQ(read117.GetNumFiles(0), 3);
  EXPECT_EQ(read117.GetFile(0, 1)->GetType(), TVellFile::kStdPop);
  EXPECT_STREQ(read117.GetFileName(0, 1), "stdpop.cbf");
  EXPECT_EQ(read117.GetFile(0, 2)->GetType(), TVellFile::kStdPopHeader);
  EXPECT_STREQ(read117.GetFileName(0, 2), "");

  RecordFields survival;
  survival.version = 123;
  // The record sets slots 0 and 57 alone. The 4 and the 3 expected below stand nowhere in it, so
  // they have to be supplied while reading.
  survival.parameters = {{0, 6}, {57, 1}};
  const TSession readSurvival = ReadRecord(survival.Bytes());
  EXPECT_EQ(readSurvival.GetParameter(survival_parameters::kDecimalPlaces), 4);
  EXPECT_EQ(readSurvival.GetParameter(survival_parameters::kSummaryDimension), 3);
  // A record before 124 without a confidence level reads with the new session's; a record of 124 holds one.
  EXPECT_EQ(readSurvival.GetParameter(survival_parameters::kConfidenceLevel), 95);
  survival.version = 124;
  EXPECT_EQ(RaisedMessage([&] { ReadRecord(survival.Bytes()); }),
            "Invalid File - \"Confidence Interval Level\" in section [Flags] is not a number above 0 and below 100: "
            "\"0\"");

  RecordFields caseListing;
  caseListing.version = 121;
  // Slots 24 and 25 hold the selection operator and the match count of an old case listing; they
  // are expected under the common names afterwards.
  caseListing.parameters = {{0, 8}, {24, 1}, {25, 2}};
  const TSession readListing = ReadRecord(caseListing.Bytes());
  EXPECT_EQ(readListing.GetParameter(case_listing_parameters::kSelectionOperator), 1);
  EXPECT_EQ(readListing.GetParameter(case_listing_parameters::kMatchCount), 2);

  RecordFields mpsir;
  // This record has the current version, so the change of database 159 to 299 does not depend on
  // reading an old one.
  mpsir.parameters = {{0, 11}, {1, 159}};
  EXPECT_EQ(ReadRecord(mpsir.Bytes()).GetParameter(mpsir_parameters::kDatabaseId), 299);
}

TEST(SessionRecordTest, OldVariableRecordsLackTheirLaterFields) {
  VariableFields variable;
  variable.name = "Site";
  variable.type = 5;
  variable.maxValue = 9;
  variable.nonDiscrete = 1;
  variable.formats = {{"Lung", "1", "ignored"}, {"Other", "2-9", ""}};
  // The versions lie around the points where the layout changes. A field read in a version that
  // lacks it would shift the bytes, and the maximum value of 9 behind the optional fields would no
  // longer come out.
  for (const int32_t version : {113, 114, 115, 116, 122, 123}) {
    RecordFields record;
    record.version = version;
    record.variables = {variable};
    const TSession read = ReadRecord(record.Bytes());
    const TSessionVar& site = *read.GetVariables()[0];
    EXPECT_EQ(site.GetType(), 5) << version;
    EXPECT_EQ(site.GetMaxValue(), 9) << version;
    EXPECT_EQ(site.GetNonDiscrete(), 1) << version;
    EXPECT_STREQ(site.GetFormat(0)->GetRawLabel(), version >= 114 ? "ignored" : "") << version;
    EXPECT_STREQ(site.GetFormat(1)->GetValue(), "2-9");
    // A copy counts its non-discrete groupings afresh.
    EXPECT_EQ(TSessionVar(site).GetNonDiscrete(), 1);
  }
}

// Up to version 121 a frequency's selections of types 1, 2 and 3 become one secondary selection.
// Each part loses its trailing line breaks, is put in parentheses and is joined with "And" on a
// new line; the display texts go the same way. The case-listing selection stays separate and comes
// first, so four subsets become two.
TEST(SessionRecordTest, OldFrequencyStatementsAreMergedIntoOne) {
  RecordFields record;
  record.version = 121;
  record.subsets = {{"{main.Sex}=1\r\n\r\n", "Male\r\n", 1},
                    {"{main.Site}=2", "Lung", 2},
                    {"{main.Case}=1", "Listed", 5},
                    {"{main.Age}=3\r\n", "Old", 3}};
  const TSession read = ReadRecord(record.Bytes());
  // ASSERT, because both subsets are dereferenced next.
  ASSERT_EQ(read.GetNumSubsets(0), 2);
  EXPECT_EQ(read.GetSubset(0, 0)->GetType(), TSubset::kCaseList);
  const TSubset& merged = *read.GetSubset(0, 1);
  EXPECT_EQ(merged.GetType(), TSubset::kSecondary);
  EXPECT_STREQ(merged.GetStatement(), "({main.Sex}=1)\r\nAnd ({main.Site}=2)\r\nAnd ({main.Age}=3)");
  EXPECT_STREQ(merged.GetDisplay(), "(Male)\r\nAnd (Lung)\r\nAnd (Old)");
  // A frequency uses no case-listing selection: the record reads, and a run refuses it.
  EXPECT_EQ(RaisedMessage([&] { CheckSubsetTypesForRun(read); }),
            "Invalid File - \"Type\" in section [Subset1] is not a subset type of Frequency sessions (2 (Secondary), 9 "
            "(Person Specific), 6 (Std Primary), 7 (Std Secondary), 8 (Std Age)): \"5 (CaseList)\"");

  // From version 122 on, and in the other kinds, each subset stays itself, and is refused for a run where the kind
  // does not use its type: a frequency holds no age or primary selection of its own, a rate session no case-listing
  // selection.
  record.version = 122;
  const TSession kept = ReadRecord(record.Bytes());
  EXPECT_EQ(kept.GetNumSubsets(0), 4);
  EXPECT_THAT(RaisedMessage([&] { CheckSubsetTypesForRun(kept); }),
              ::testing::StartsWith("Invalid File - \"Type\" in section [Subset1] is not a subset type of Frequency"));
  record.version = 121;
  record.parameters = {{0, 1}};
  const TSession rates = ReadRecord(record.Bytes());
  EXPECT_EQ(rates.GetNumSubsets(0), 4);
  // The primary and secondary selections pass for a rate session, so the first one refused is the
  // third subset, the case-listing one.
  EXPECT_THAT(RaisedMessage([&] { CheckSubsetTypesForRun(rates); }),
              ::testing::StartsWith("Invalid File - \"Type\" in section [Subset3] is not a subset type of Rate"));
}

TEST(SessionRecordTest, MpSirSessionsCarryOneNestedRecord) {
  TSession mpsir(statistic_codes::kMpSir);
  // A rate table id other than 0 announces that a nested record follows. Setting the id without a
  // rate session is refused at the end of this test.
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 3);
  TSession rates(statistic_codes::kAgeAdjustedRates);
  rates.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  rates.SetDatabase("Referent rates");
  rates.AddTitleLine("Nested");
  mpsir.SetRateSession(&rates);
  const std::string bytes = WrittenRecord(mpsir);
  const std::string nested = WrittenRecord(rates);
  // The nested session is the tail of the record, byte for byte what it would be on its own.
  EXPECT_EQ(bytes.substr(bytes.size() - nested.size()), nested);

  TSession read = ReadRecord(bytes);
  ASSERT_NE(read.GetRateSession(), nullptr);
  ExpectSame(*read.GetRateSession(), rates);

  TSession withoutRates(statistic_codes::kMpSir);
  withoutRates.SetRateSession(&rates);
  // The session read into already holds a rate session. A record without one has to remove it, not
  // leave the old one in place.
  read = ReadRecord(WrittenRecord(TSession(statistic_codes::kMpSir)), withoutRates);
  EXPECT_EQ(read.GetRateSession(), nullptr);

  // A nested session that holds another is refused both ways.
  TSession deep(statistic_codes::kMpSir);
  deep.SetParameter(mpsir_parameters::kRateTableId, 1);
  deep.SetRateSession(&mpsir);
  EXPECT_EQ(RaisedMessage([&] { WrittenRecord(deep); }),
            "The session record cannot hold a referent-rate session that holds a referent-rate session of its own");
  // The writer refuses three levels, so the bytes are put together by hand to test the reader:
  // slot 20 announces a nested record, and that one is an MP-SIR record with its own.
  RecordFields outer;
  outer.parameters = {{0, 11}, {20, 1}};
  outer.nested = bytes;
  EXPECT_EQ(RaisedMessage([&] { ReadRecord(outer.Bytes()); }),
            "Damaged session record: a referent-rate session holds another");
  TSession missing(statistic_codes::kMpSir);
  missing.SetParameter(mpsir_parameters::kRateTableId, 1);
  EXPECT_THROW(WrittenRecord(missing), QmException);
}

TEST(SessionRecordTest, SignatureAndVersionAreCheckedBeforeAnythingChanges) {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetDatabase("Kept");
  RecordFields record;
  // The nearest numbers on either side of the readable range 113 to 124.
  for (const int32_t version : {112, 125}) {
    record.version = version;
    EXPECT_THROW(session.Read(*StreamOf(record.Bytes())), TSession::xWrongVersion) << version;
  }
  record.version = 124;
  std::string unsigned_ = record.Bytes();
  // Changes the last letter of the signature from "s" to "S", so a comparison that ignored case
  // would let it through.
  unsigned_[4] = 'S';
  EXPECT_THROW(session.Read(*StreamOf(unsigned_)), TSession::xInvalidFile);
  // The refused records name "Registry 9". Finding "Kept" shows that the checks come before the
  // first field is replaced.
  EXPECT_STREQ(session.GetDatabase(), "Kept");
  EXPECT_EQ(session.GetStatistic(), statistic_codes::kRelativeSurvival);
}

// Where the bytes are known to hold a session record (behind a file's own signature, or nested in a record), one
// without the session's signature or of a version outside the readable ones is a damaged record.
TEST(SessionRecordTest, AnEmbeddedOrNestedRecordWithoutItsSignatureIsDamaged) {
  RecordFields record;
  std::string unsigned_ = record.Bytes();
  unsigned_[2] = 'Q';
  TSession session;
  EXPECT_EQ(RaisedMessage([&] { session.ReadEmbedded(*StreamOf(unsigned_)); }),
            "Damaged session record: it does not begin with the session signature");
  // The same session object is used again, so a refused read leaves it able to take a good record.
  EXPECT_NO_THROW(session.ReadEmbedded(*StreamOf(record.Bytes())));

  RecordFields outer;
  outer.parameters = {{0, 11}, {20, 1}};
  outer.nested = unsigned_;
  EXPECT_EQ(RaisedMessage([&] { ReadRecord(outer.Bytes()); }),
            "Damaged session record: the referent-rate session does not begin with the session signature");
  RecordFields oldNested;
  oldNested.version = 112;
  outer.nested = oldNested.Bytes();
  EXPECT_EQ(RaisedMessage([&] { ReadRecord(outer.Bytes()); }),
            "Damaged session record: the referent-rate session has a version outside 113 to 124");
}

TEST(SessionRecordTest, DamagedAndCutRecordsRaiseAndChangeNothing) {
  TSession mpsir(statistic_codes::kMpSir);
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 3);
  TSession full = FullSession();
  // Adds a packed description to the nested session, so the cuts below also fall inside the
  // strings behind the usual 63.
  full.GetVariables()[1]->SetUserDescription("Events");
  mpsir.SetRateSession(&full);
  const std::string good = WrittenRecord(mpsir);
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetDatabase("Kept");
  // Tries each proper prefix, from no bytes up to one byte short. The loop stops before the full
  // length because that record is valid.
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_THROW(session.Read(*StreamOf(good.substr(0, length))), QmException) << length;
  }
  EXPECT_STREQ(session.GetDatabase(), "Kept");

  RecordFields record;
  record.variables = {VariableFields()};
  // Builds a record with one variable and one string behind the usual 63, and returns the message
  // that reading it raises. Position 000 is thus the single valid one.
  const auto readWith = [&](std::vector<std::pair<int32_t, double>> parameters, const std::string& packed) {
    RecordFields damaged = record;
    damaged.parameters = std::move(parameters);
    damaged.specialStrings.push_back(packed);
    return RaisedMessage([&] { ReadRecord(damaged.Bytes()); });
  };
  const std::string badCount = "Damaged session record: parameter 18 does not count the packed user descriptions";
  const std::string badPacked = "Damaged session record: a packed user description names no variable";
  // The count has to be a whole number, not negative and no larger than the list: 1.5 and -1 fail
  // by themselves, and 65 exceeds the 64 strings present.
  EXPECT_EQ(readWith({{18, 1.5}}, "000x"), badCount);
  EXPECT_EQ(readWith({{18, -1}}, "000x"), badCount);
  EXPECT_EQ(readWith({{18, 65}}, "000x"), badCount);
  // With one variable, position 001 names nothing. The next two fail on the prefix itself: a
  // letter among the three digits, and a text too short to hold three.
  EXPECT_EQ(readWith({{18, 1}}, "001x"), badPacked);
  EXPECT_EQ(readWith({{18, 1}}, "0a0x"), badPacked);
  EXPECT_EQ(readWith({{18, 1}}, "00"), badPacked);

  VariableFields negative;
  negative.formats = {{"a", "1", ""}};
  RecordFields badFormats;
  badFormats.variables = {negative};
  std::string bytes = badFormats.Bytes();
  // Searches for the count together with the first label, which marks the right spot among many
  // 16-bit numbers. The two bytes of the count are then overwritten with -1, a value Bytes cannot
  // produce from a list.
  const size_t formatCount = bytes.find(RecordBytes().I16(1).Text("a").Bytes());
  bytes.replace(formatCount, 2, RecordBytes().I16(-1).Bytes());
  EXPECT_THROW(ReadRecord(bytes), QmException);

  VariableFields events;
  events.type = 10;
  // The set's two sizes disagree: 5 in front of the header and 4 behind it, where the valid set
  // above has 12 in both places.
  events.events = RecordBytes().I16(5).Header(11, 400).I32(4).I32(1).I32(0).U8(0).U8(1).Bytes();
  RecordFields badEvents;
  badEvents.variables = {events};
  EXPECT_THROW(ReadRecord(badEvents.Bytes()), QmException);
}

TEST(SessionRecordTest, FewerSpecialStringsArePaddedAndListsOverTheLimitAreRefused) {
  RecordFields record;
  record.specialStrings.resize(40);
  record.specialStrings[39] = "last";
  const TSession read = ReadRecord(record.Bytes());
  EXPECT_EQ(read.GetNumSpecialStrings(), 63);
  EXPECT_STREQ(read.GetSpecialString(39), "last");

  TSession titles(statistic_codes::kCrudeRates);
  // One more than a signed 16-bit count can hold, 32767.
  for (int32_t i = 0; i < 32768; ++i) {
    titles.AddTitleLine("t");
  }
  EXPECT_EQ(RaisedMessage([&] { WrittenRecord(titles); }),
            "The session record cannot hold more than 32767 title lines");

  TSession described(statistic_codes::kCrudeRates);
  for (int32_t i = 0; i < 1001; ++i) {
    described.AddVariable(TSessionVar());
  }
  // Three digits reach position 999. The variable after it would need a fourth digit, which could
  // not be told from the text, so it is refused while the 1001 variables themselves are fine.
  described.GetVariables()[999]->SetUserDescription("fits");
  EXPECT_NO_THROW(WrittenRecord(described));
  described.GetVariables()[1000]->SetUserDescription("does not");
  EXPECT_EQ(RaisedMessage([&] { WrittenRecord(described); }),
            "The session record cannot hold a user description of a variable at position 1000 or later");
}

// String 62 is the last regular one and stands right in front of the packed descriptions, and it
// can itself look like one. The test covers the plain case, records where it is a description, and
// the texts that could be taken for either.
TEST(SessionRecordTest, SpecialString62KeepsItsTextBesideUserDescriptions) {
  for (const int32_t statistic :
       {statistic_codes::kCrudeRates, statistic_codes::kMpSir, statistic_codes::kObservedSurvival}) {
    TSession session(statistic);
    session.SetParameter(survival_parameters::kPeriodSingleYear, 2004);
    // Begins with three digits, but there is no variable at position 200 among the three added
    // below.
    session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "2000-2004");
    for (int32_t i = 0; i < 3; ++i) {
      session.AddVariable(TSessionVar());
    }
    session.GetVariables()[1]->SetUserDescription("Described");
    const TSession read = RoundTrip(session);
    EXPECT_STREQ(read.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears), "2000-2004") << statistic;
    EXPECT_STREQ(read.GetVariables()[1]->GetUserDescription(), "Described") << statistic;
    EXPECT_STREQ(read.GetVariables()[0]->GetUserDescription(), "") << statistic;
  }

  // Records of older sessions whose string 62 is itself a packed description keep their reading.
  RecordFields stored;
  // The count is 1 although two descriptions are present: it covers the appended string, not the
  // one in place 62. After reading, both are with their variables and string 62 is empty.
  stored.parameters = {{0, 1}, {18, 1}};
  stored.variables = {VariableFields(), VariableFields()};
  stored.variables[1].level = 1;
  stored.specialStrings[62] = "001Second";
  stored.specialStrings.push_back("000First");
  const TSession read = ReadRecord(stored.Bytes());
  EXPECT_STREQ(read.GetVariables()[0]->GetUserDescription(), "First");
  EXPECT_STREQ(read.GetVariables()[1]->GetUserDescription(), "Second");
  EXPECT_STREQ(read.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears), "");
  EXPECT_EQ(read.GetNumSpecialStrings(), 63);

  // What a record cannot tell apart from such a record is refused.
  TSession ambiguous = read;
  // "001" names one of the two variables, so on reading back this text would become a description.
  ambiguous.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "001 years");
  EXPECT_THROW(WrittenRecord(ambiguous), QmException);
  // In an observed-survival session with a period year set, the same text is kept as text. The
  // lines below bring the slots a rate session uses differently, or not at all, to values valid
  // for survival.
  ambiguous.SetStatistic(statistic_codes::kObservedSurvival);
  ambiguous.SetParameter(survival_parameters::kCumExpected, 0);  // the rate session's decimal places there
  ambiguous.SetParameter(survival_parameters::kPeriodSingleYear, -1);
  ambiguous.SetParameter(survival_parameters::kConfidenceLevel, 95);  // a rate session holds none
  EXPECT_STREQ(RoundTrip(ambiguous).GetSpecialString(special_strings::kPeriodSurvivalEstimateYears), "001 years");
}

TEST(SessionRecordTest, WriteFileReplacesTheFileWhole) {
  io_test::TempDir dir;
  const std::string path = dir.Path("session.vi");
  io_test::WriteAll(path, "old content");
  const TSession session = FullSession();
  EXPECT_TRUE(session.WriteFile(path.c_str()));
  EXPECT_EQ(io_test::ReadAll(path), WrittenRecord(session));

  // One title line too many makes the write fail after a good file exists. WriteFile reports this
  // by returning false, and the earlier content has to remain complete.
  TSession refused(statistic_codes::kCrudeRates);
  for (int32_t i = 0; i < 32768; ++i) {
    refused.AddTitleLine("t");
  }
  EXPECT_FALSE(refused.WriteFile(path.c_str()));
  EXPECT_EQ(io_test::ReadAll(path), WrittenRecord(session));
  // The directory holds the session file alone, so neither the successful nor the refused write
  // leaves a helper file behind.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"session.vi"});
  // WriteFile does not create a missing directory; it returns false.
  EXPECT_FALSE(session.WriteFile(dir.Path("missing/session.vi").c_str()));
}

}  // namespace
