// The referent-rate base: a rate table written in the case-listing container, read back through the container's
// reader, its event format built against the database's format, the user's event variables added, registered in
// its dictionary file and withdrawn again.
#include "engine/catalog/ob_ratebase.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/calc/case_list_header.h"
#include "engine/catalog/headless_database_services.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/qm_test_support.h"

namespace {

using database_test::DatabaseFixture;
using qm_test::RaisedMessage;

// Reads the table as the result windows do.
class ContainerReader : public TRateTableReader {
 public:
  // Only the full success code counts as opened; every other result of the header reader becomes
  // false, so the caller learns that it failed but not why.
  bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override {
    return ReadCaseListMatrixHeader(fileName, session, file) == kCaseListOpened;
  }
};

// Builds a session variable from value and label pairs. AddFormat takes the label first, so the
// pair is swapped: {"2", "Two"} becomes label Two, value 2 and text "{main.Event Site}=2". That
// text names Event Site whatever base is passed, which the merged tests rely on.
TSessionVar Variable(const char* base, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> groups,
                     int32_t origin = TSessionVar::kBase) {
  TSessionVar variable(base);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const auto& [value, label] : groups) {
    variable.AddFormat(label, value, (QmString("{main.Event Site}=") << value).GetCString());
  }
  return variable;
}

// Supplies the tests with a referent-rate table on disk and the helpers to open it. A test opens
// the database first, then the rate base on top of it, because the event format is built against
// the database's own format. The reader and the user interface are registered by address for the
// whole test.
class RatebaseTest : public DatabaseFixture {
 protected:
  // The formats file is rewritten before any test opens the database, as the added Event Site
  // values must be there by then. The spaces around Three and the list 4,5 are deliberate edge
  // cases for the event format.
  RatebaseTest() {
    SetRateTableReader(&reader_);
    SetDatabaseUI(&ui_);
    io_test::WriteAll(Data("incid.fmt"), std::string(database_test::kIncidenceFormats) +
                                             "[Format=Event Site]\n1=One\n2=Two\n3=  Three \n4,5=Four or five\n");
  }
  // The body of a destructor runs before the members are destroyed, so both registrations are
  // withdrawn while reader_ and ui_ still exist.
  ~RatebaseTest() override {
    SetRateTableReader(nullptr);
    SetDatabaseUI(nullptr);
  }

  // An MP-SIR table whose event variable "Events" groups the database's "Event Site" (1 and 2), the session
  // variable of the base name grouping the same values.
  static TSession Table(int32_t origin = TSessionVar::kBase) {
    TSession session(statistic_codes::kMpSir);
    session.SetSpecialString(special_strings::kMpSirEventVar, "Events~1");
    session.SetSpecialString(special_strings::kMpSirEventBaseVar, "Event Site");
    // The origin applies to the event variable alone; the variable named after the base stays a
    // plain one even in a merged table.
    session.AddVariable(Variable("Event Site", "Events", {{"1", "One"}, {"2", "Two"}}, origin));
    session.AddVariable(Variable("Event Site", "Event Site", {{"1", "One"}, {"2", "Two"}}));
    return session;
  }
  // The path is the same for each opening within a test, so a base opened later reads what an
  // earlier one wrote.
  std::string Dictionary() const { return User("rates.fmt"); }
  bool OpenRatebase(const TSession& table) {
    // The counter gives each table a new file name, rates1 and then rates2, so opening again does
    // not write over the table used before.
    const std::string path = record_test::WriteCaseListFile(Data(), "rates" + std::to_string(++tables_), &table);
    return database_.OpenRatebase(nullptr, path.c_str(), Dictionary().c_str(), 7);
  }
  // There is no null check, so call this only after OpenRatebase has succeeded, and call it again
  // after closing and reopening rather than keeping the reference.
  TObRatebase& Base() { return *database_.GetRatebase(); }
  // Opens the dictionary file afresh on each call, so the checks see what has reached the disk and
  // not what the base holds in memory. A missing section and a missing key both read "(none)".
  std::string FileValue(const char* section, const char* key) {
    QmIniFile file(Dictionary().c_str(), true, false, kCatalogIniOpenMode);
    const int32_t index = file.GetSectionIndex(section, 0, false);
    return index < 0 ? "(none)" : file.GetSection(index)->GetString(key, "(none)");
  }

  ContainerReader reader_;
  THeadlessDatabaseUI ui_;
  int tables_ = 0;
};

TEST_F(RatebaseTest, TheEventFormatAddsUncoveredValuesAndAllEvents) {
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_TRUE(OpenRatebase(Table()));
  EXPECT_EQ(Base().GetTableID(), 7);
  EXPECT_EQ(Base().GetEventVarName(), "Events");
  EXPECT_EQ(Base().GetEventBaseName(), "Event Site");
  // The two groupings stored in the table are counted here; the lines added from the database are
  // not.
  EXPECT_EQ(Base().GetBaseGroupingCount(), 2);
  EXPECT_FALSE(Base().IsEventVarMerged());
  const std::shared_ptr<QmFormat> events = Base().GetFormat("events");
  ASSERT_NE(events, nullptr);
  // Two lines come from the table, one from the uncovered value 3, with its label trimmed, and the
  // last is All Events, whose range 1-3 spans them. The value line count of 2 matches the lines
  // beyond the table's own.
  ASSERT_EQ(events->GetNumLines(), 4) << "the list 4,5 is skipped";
  EXPECT_STREQ(events->GetLine(2).GetValue(), "3");
  EXPECT_STREQ(events->GetLine(2).GetLabel(), "Three");
  EXPECT_STREQ(events->GetLine(3).GetLabel(), TObRatebase::kAllEventsLabel);
  EXPECT_STREQ(events->GetLine(3).GetValue(), "1-3");
  EXPECT_EQ(Base().GetValueLineCount(), 2);
  // The session holds two variables, but only the event variable becomes a field, so number 1 is
  // already out of range.
  ASSERT_EQ(Base().GetNumFields(), 1);
  EXPECT_EQ(Base().GetFieldByNumber(0).GetName(), "Events");
  EXPECT_EQ(RaisedMessage([&] { Base().GetFieldByNumber(1); }), "Field number out of valid range");
  EXPECT_EQ(RaisedMessage([&] { Base().GetField("Nothing", true); }), "Invalid Field Name");
}

TEST_F(RatebaseTest, TheExclusionMaskAppliesOnlyToItsOwnVariable) {
  // A mask is a variable name, a tilde and the values to leave out. Neither applies at first: one
  // names Site, the other differs in case from Event Site, so value 3 is still added.
  SetDatabaseKey("EventVarMask1", "Site~1");
  SetDatabaseKey("EventVarMask2", "event site~3");
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_TRUE(OpenRatebase(Table()));
  EXPECT_EQ(Base().GetFormat("Events")->GetNumLines(), 4) << "a name differing in case does not apply";

  database_.CloseRatebase();
  // The key is changed in the section of the open database, which stays open. The next base reads
  // it from there, which is why the old base is closed first and a new one opened.
  database_.GetSection().SetString("EventVarMask2", "Event Site~3");
  ASSERT_TRUE(OpenRatebase(Table()));
  // With 3 masked, the table's groupings 1 and 2 already cover the single values, so nothing is
  // added and only the table's two lines remain.
  EXPECT_EQ(Base().GetFormat("Events")->GetNumLines(), 2);
  EXPECT_EQ(Base().GetValueLineCount(), 0) << "nothing uncovered: no All Events line";
}

TEST_F(RatebaseTest, UserEventVariablesMustFitTheEventFormat) {
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_TRUE(OpenRatebase(Table()));
  struct Case {
    const char* name;
    const char* base;
    const char* values;
    bool accepted;
  };
  // The cases keep a bare pointer into this string, so it must outlive the array.
  const std::string longName(42, 'n');
  const Case cases[] = {
      {"Dotted.Name", "Event Site", "1", false},
      {longName.c_str(), "Event Site", "1", false},
      {"Events", "Event Site", "1", false},
      {"Seven", "Event Site", "7", false},
      {"Wide", "Event Site", "0-2000000000", false},
      {"Other Base", "Site", "1", false},
      {"Low And High (Event Variable)", "Event Site", "1-3", true},
  };
  for (const Case& c : cases) {
    // Each candidate gets a first group of 1 and a second with the case's values. Seven fails
    // because 7 is not among the event values 1 to 3. The accepted case shows that overlapping
    // groups, 1 and 1-3, are no reason to refuse.
    TSessionVar variable = Variable(c.base, c.name, {{"1", "First"}, {c.values, "Rest"}});
    variable.SetUserDescription("[generated]");
    EXPECT_EQ(Base().AddVariable(variable), c.accepted) << c.name;
  }
  // The field is stored under the name without its "(Event Variable)" ending, so lookups must use
  // the short form.
  QmField* added = Base().GetField("Low And High", false);
  ASSERT_NE(added, nullptr);
  // Masking with three flags and comparing with one proves the other two are clear: a variable
  // added directly to the base is visible and not marked as user-defined.
  EXPECT_EQ(added->GetFlags(false) & (kFieldRatebase | kFieldUserDefined | kFieldHidden), kFieldRatebase);
  EXPECT_EQ(Base().GetVariableDescription("Low And High"), "");
  EXPECT_EQ(Base().GetFieldByNumber(1).GetName(), "Low And High") << "fields are kept in name order";
  EXPECT_NE(Base().GetFormat("Low And High"), nullptr);
}

TEST_F(RatebaseTest, AMergedEventVariableTakesVariablesGroupForGroup) {
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_TRUE(OpenRatebase(Table(TSessionVar::kMerged)));
  EXPECT_TRUE(Base().IsEventVarMerged());
  // Groupings are numbered from 0, so index 1 is the second one, and the index after the last
  // gives null.
  EXPECT_STREQ(Base().GetMergedGroupText(1), "{main.Event Site}=2");
  EXPECT_EQ(Base().GetMergedGroupText(2), nullptr);
  EXPECT_EQ(Base().GetFormat("Events")->GetNumLines(), 2) << "no database values are added for a merged variable";
  EXPECT_TRUE(Base().GetField("Events", true)->GetFlags(false) & kFieldMerged);

  // A merged variable needs as many groupings as the event variable has, here two. Its base name
  // is not what decides: "Any Base" is accepted further down, while an unmerged variable on
  // another base is refused.
  EXPECT_FALSE(Base().AddVariable(Variable("Any Base", "Too Few", {{"1", "One"}}, TSessionVar::kMerged)));
  // The second grouping matches the event variable's Two neither by label nor by value.
  EXPECT_FALSE(
      Base().AddVariable(Variable("Any Base", "Unmatched", {{"1", "One"}, {"9", "Nine"}}, TSessionVar::kMerged)));
  EXPECT_TRUE(Base().AddVariable(Variable("Any Base", "Renamed", {{"1", "One"}, {"5", "Two"}}, TSessionVar::kMerged)))
      << "the first grouping matches by label and value, the second by label";
  EXPECT_TRUE(Base().GetField("Renamed", true)->GetFlags(false) & kFieldMerged);
}

TEST_F(RatebaseTest, RegisteredVariablesGoIntoTheDictionaryFileAndComeBack) {
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_TRUE(OpenRatebase(Table()));
  UserVarStruct definition;
  definition.name = "Saved Events";
  definition.description = "Events I keep";
  definition.eventText = "1~2";
  // The special kind sends the definition to the rate base instead of the database's own
  // variables, and the event text is what is stored as its link.
  definition.specialKind = UserVarStruct::kMpSirEvent;
  definition.format.SetName("Saved Events");
  definition.format.AddLine("1-2", "Early");
  definition.saveToFile = true;
  ASSERT_TRUE(database_.AddUserVariable(definition)) << "the database hands event variables to its base";
  // One variable is spread over four sections of the dictionary file: its base, its event link,
  // its description and a format section of its own. Deleting has to clear all four.
  EXPECT_EQ(FileValue("Field Links", "Saved Events"), "Event Site");
  EXPECT_EQ(FileValue("MPSIR Event", "Saved Events"), "1~2");
  EXPECT_EQ(FileValue("Variable Descriptions", "Saved Events"), "Events I keep");
  EXPECT_EQ(FileValue("Format=Saved Events", "1-2"), "Early");
  EXPECT_EQ(Base().GetField("Saved Events", true)->GetFlags(false) & (kFieldUserDefined | kFieldRatebase),
            kFieldUserDefined | kFieldRatebase);
  EXPECT_STREQ(Base().GetEventLinks().GetString("Saved Events", ""), "1~2");

  // Opened again, the dictionary file gives the variable back.
  database_.CloseRatebase();
  ASSERT_TRUE(OpenRatebase(Table()));
  ASSERT_NE(Base().GetField("Saved Events", false), nullptr);
  EXPECT_TRUE(Base().GetField("Saved Events", false)->GetFlags(false) & kFieldUserDefined);
  EXPECT_STREQ(Base().GetEventLinks().GetString("Events", ""), "true");
  EXPECT_EQ(Base().GetVariableDescription("Saved Events"), "Events I keep");
  EXPECT_NE(Base().GetFormat("Saved Events"), nullptr);

  // Deletion works on the open base and the file together: field and format vanish from memory,
  // and the sections checked below lose their entries.
  ASSERT_TRUE(database_.DeleteUserVariable(definition));
  EXPECT_EQ(Base().GetField("Saved Events", false), nullptr);
  EXPECT_EQ(Base().GetFormat("Saved Events"), nullptr);
  for (const char* section : {"Field Links", "MPSIR Event", "Variable Descriptions"}) {
    EXPECT_EQ(FileValue(section, "Saved Events"), "(none)") << section;
  }
  EXPECT_EQ(FileValue("Format=Saved Events", "1-2"), "(none)");
}

TEST_F(RatebaseTest, ATableThatCannotServeLeavesNoBase) {
  ASSERT_TRUE(OpenDatabase(0));
  // A table whose event variable names no variable of its session: the record's writer refuses that, so the name
  // is changed in the file's bytes.
  TSession withoutEvents(statistic_codes::kMpSir);
  withoutEvents.SetSpecialString(special_strings::kMpSirEventVar, "Missing~1");
  withoutEvents.AddVariable(Variable("Event Site", "Missing", {{"1", "One"}}));
  const std::string path = record_test::WriteCaseListFile(Data(), "missing-event", &withoutEvents);
  std::string bytes = io_test::ReadAll(path);
  // Searching with the tilde finds the special string and not the session variable, which is also
  // called Missing.
  const size_t name = bytes.find("Missing~1");
  ASSERT_NE(name, std::string::npos);
  // The new name has the same seven letters' length, so no later byte of the file moves.
  bytes.replace(name, 7, "Nothing");
  io_test::WriteAll(path, bytes);
  EXPECT_FALSE(database_.OpenRatebase(nullptr, path.c_str(), Dictionary().c_str(), 7));
  EXPECT_EQ(database_.GetRatebase(), nullptr);
  // The count is asserted, not just expected, because the next lines read element 0. Each failed
  // opening shows one message, which makes two after the missing file.
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].text, "ERROR:\n\n Unable to update ratebase dictionary.");
  EXPECT_EQ(ui_.shown[0].caption, "Open Referent Rate Table");

  EXPECT_FALSE(database_.OpenRatebase(nullptr, Data("missing.vlm").c_str(), Dictionary().c_str(), 7));
  EXPECT_EQ(ui_.shown.size(), 2u);

  // Stays null because the constructor raises before the assignment is reached, which shows that
  // no base object ever came into being.
  TObRatebase* noBase = nullptr;
  EXPECT_EQ(RaisedMessage([&] {
              TObRatebase base(database_, Data("missing.vlm").c_str(), Dictionary().c_str(), 7);
              noBase = &base;
            }),
            "Unable to open rate file");
  EXPECT_EQ(noBase, nullptr);
}

}  // namespace
