// The opened database: its data files, linked database, variable numbers, categories, key lists, special
// variables, texts and hidden fields.
#include <gtest/gtest.h>

#include "engine/catalog/encoded_header.h"
#include "engine/catalog/variable_flags.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/support/qm_test_support.h"

namespace {

using database_test::DatabaseFixture;
using qm_test::RaisedMessage;

// Opens the fixture's small incidence database through its catalogue and checks what the opened
// object answers about fields, categories, keys, texts and hiding. A test first sets its database
// keys or changes the data files, then opens, then queries. The number given to OpenDatabase is
// the ID of the linked database, with 0 for none. With link 2, numbers 0 to 4 are the first file's
// fields, 5 to 7 the linked file's, and 8 is the regrouping Age Groups, which is the layout behind
// the field numbers used below.
class OpenedDatabaseTest : public DatabaseFixture {};

TEST_F(OpenedDatabaseTest, LinkedFileFollowsTheFirstAndExtrasFollowBoth) {
  ASSERT_TRUE(OpenDatabase(2));
  EXPECT_EQ(database_.GetDisplayName(), "Test Incidence - Linked To Test Patients");
  EXPECT_EQ(database_.GetNumDataFields(), 8);
  // Five fields of the first file and three of the linked one make 8 data fields; the regrouping
  // is counted as a variable but not as a data field.
  EXPECT_EQ(database_.GetNumVariables(), 9);
  EXPECT_EQ(database_.GetFieldByNumber(4).GetName(), "Patient ID");
  EXPECT_EQ(database_.GetFieldByNumber(7).GetName(), "Vital Status");
  EXPECT_EQ(database_.GetFieldByNumber(8).GetName(), "Age Groups");
  EXPECT_EQ(RaisedMessage([&] { database_.GetFieldByNumber(9); }), "Field number out of valid range");
  // The lookup ignores case. With the second argument true the same linked field is not found, and
  // the call raises instead of returning a number.
  EXPECT_EQ(database_.GetFieldNumber("vital status", false, false), 7);
  EXPECT_EQ(RaisedMessage([&] { database_.GetFieldNumber("Vital Status", true, false); }), "Invalid Field Name");

  // The linked file's Sex already has a format: it is hidden; its own fields are not.
  EXPECT_TRUE(database_.IsFieldAvailable("Sex"));
  // Number 6 is the linked file's Sex, which follows the first file's five fields, so the hidden
  // flag falls on the second Sex and not on the first.
  EXPECT_TRUE(database_.GetFieldByNumber(6).GetFlags(false) & kFieldHidden);
  EXPECT_FALSE(database_.GetFieldByNumber(7).GetFlags(false) & kFieldHidden);
  EXPECT_TRUE(database_.IsLinkedField("Vital Status"));
  EXPECT_FALSE(database_.IsLinkedField("Sex"));
  EXPECT_FALSE(database_.IsLinkedField("Age Groups"));
  EXPECT_EQ(database_.GetLinkFieldText(), "Patient ID");

  // The section copy's links are renumbered with the linked database's name.
  EXPECT_EQ(database_.GetSectionValue("LinkDBName1"), "Test Patients");

  // A regrouping answers with the number of the field it regroups, or with its own.
  EXPECT_EQ(database_.GetFieldNumber("Age Groups", false, false), 0);
  // With the last argument true the regrouping keeps its own number, 8, the first one after the
  // data fields; with false the call above gave 0, the number of Age.
  EXPECT_EQ(database_.GetFieldNumber("Age Groups", false, true), 8);
  EXPECT_EQ(RaisedMessage([&] { database_.GetFieldNumber("Nothing", false, false); }), "Invalid Field Name");
  EXPECT_TRUE(database_.IsSystemField(0));
  EXPECT_TRUE(database_.IsSystemField(8));
  QmString original;
  EXPECT_STREQ(database_.GetOriginalFieldName("Age Groups", &original, false), "Age");
  // Site regroups nothing, so the answer is null and the caller's string is empty, although the
  // same string was passed for Age Groups just before. With the last argument true the name itself
  // comes back, and the string may then be null.
  EXPECT_EQ(database_.GetOriginalFieldName("Site", &original, false), nullptr);
  EXPECT_EQ(original, "");
  EXPECT_STREQ(database_.GetOriginalFieldName("Site", nullptr, true), "Site");
}

TEST_F(OpenedDatabaseTest, WithoutALinkOnlyTheFirstFileOpens) {
  ASSERT_TRUE(OpenDatabase(0));
  EXPECT_EQ(database_.GetDisplayName(), "Test Incidence");
  EXPECT_EQ(database_.GetNumDataFields(), 5);
  EXPECT_EQ(database_.GetLinkedID(), 0);
  EXPECT_FALSE(database_.IsLinkedField("Vital Status"));
  // Closing resets the object: the ID returns to 0 and no variables remain, so numbers obtained
  // earlier no longer have a field behind them.
  database_.Close();
  EXPECT_EQ(database_.GetID(), 0);
  EXPECT_EQ(database_.GetNumVariables(), 0);
}

TEST_F(OpenedDatabaseTest, ALinkedDatabaseThatFailsToOpenFailsTheOpening) {
  // The scan has to run before the linked descriptor is removed, so that the catalogue already
  // lists the database and the failure comes from Open itself.
  Scan();
  std::filesystem::remove(Data("patient.qds"));
  EXPECT_FALSE(database_.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 2));
  // A false result does not mean an empty object: the first file's five fields stay, so callers
  // must go by the result and not by the field count.
  EXPECT_EQ(database_.GetNumDataFields(), 5) << "what opened is kept";
}

TEST_F(OpenedDatabaseTest, AnEncodedHeaderIsDecodedForTheCaseFile) {
  {
    // The inner block destroys the descriptor object before its file is removed. The encoded
    // header is written from it first, while the plain text still exists.
    QmIniFile descriptor(Data("incid.qds").c_str(), true, false, kCatalogIniOpenMode);
    WriteEncodedHeader(descriptor, Data("incid.qde").c_str());
  }
  std::filesystem::remove(Data("incid.qds"));
  // The plain descriptor is gone by now, so the key must point at the encoded file before the
  // database is opened.
  SetDatabaseKey("CaseHeader", "incid.qde");
  ASSERT_TRUE(OpenDatabase(0));
  EXPECT_EQ(database_.GetNumDataFields(), 5);
  EXPECT_EQ(database_.GetFieldByNumber(3).GetName(), "Site");
  EXPECT_STREQ(database_.GetCategoryName(1), "Tumor");
  EXPECT_EQ(database_.GetDataFile(0).GetNumRecords(), 0);

  database_.Close();
  // The length 25 covers the literal's 24 characters and its terminating null. Unlike the failed
  // link, a header that cannot be decoded leaves no fields at all, because the first file itself
  // did not open.
  io_test::WriteAll(Data("incid.qde"), std::string("\x01\x02not an encoded header\xff", 25));
  EXPECT_FALSE(database_.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
  EXPECT_EQ(database_.GetNumDataFields(), 0);
}

TEST_F(OpenedDatabaseTest, CategoriesRunOverFilesBuiltInsAndUserCategories) {
  ASSERT_TRUE(OpenDatabase(2));
  const uint16_t base = database_.GetNumCategories(false);
  // Three categories come from the files, two from the first and Follow-up from the linked one,
  // and eight are built in: 3 + 8 = 11.
  ASSERT_EQ(base, 11);
  EXPECT_STREQ(database_.GetCategoryName(0), "Demographics");
  EXPECT_STREQ(database_.GetCategoryName(2), "Follow-up");
  EXPECT_EQ(database_.GetFieldByName("Vital Status", false, true)->GetCategory(), 3);
  const char* builtIns[] = {"System-Supplied",   "Merged System-Supplied", "User-Defined",           "Merged",
                            "Survival-Specific", "MP SIR-Specific",        "Age at Prevalence Date", "Calculated"};
  // The built-ins are addressed from the end, so here they take indexes 3 to 10. Their order is
  // part of the check: a new or moved one shifts the numbers that fields carry.
  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_STREQ(database_.GetCategoryName(static_cast<uint16_t>(base - 8 + i)), builtIns[i]);
  }
  EXPECT_EQ(database_.GetFieldByName("Age Groups", true, true)->GetCategory(), base - 7);
  EXPECT_EQ(RaisedMessage([&] { database_.GetCategoryName(base); }), "Category out of valid range");
}

TEST_F(OpenedDatabaseTest, KeyListsEndAtAnEmptyToken) {
  // The tilde separates names. Reading stops at the empty token between the two tildes, so Age is
  // found and Year is never reached, while an empty name matches that token.
  SetDatabaseKey("PopVars", "Age~~Year");
  SetDatabaseKey("RateProblemVars", "Patient ID");
  SetDatabaseKey("RefRateProblemVars", "Patient ID");
  SetDatabaseKey("Countyvars", "Site");
  ASSERT_TRUE(OpenDatabase(2));
  EXPECT_TRUE(database_.IsListedUnderKey("age", "PopVars", false));
  EXPECT_FALSE(database_.IsListedUnderKey("Year", "PopVars", false));
  EXPECT_TRUE(database_.IsListedUnderKey("", "PopVars", false));
  EXPECT_TRUE(database_.IsPopVar("Age", nullptr));
  EXPECT_TRUE(database_.IsAgeVar("Age", nullptr));
  EXPECT_FALSE(database_.IsAgeVar("Sex", nullptr));
  EXPECT_TRUE(database_.IsRateProblemVar("Patient ID"));
  // A linked field is listed when the link variables are.
  EXPECT_FALSE(database_.IsListedUnderKey("Vital Status", "Countyvars", true));
  // Vital Status is in none of these lists. With the last argument true it is judged by the link
  // variable, Patient ID, which RateProblemVars lists and Countyvars does not.
  EXPECT_TRUE(database_.IsListedUnderKey("Vital Status", "RateProblemVars", true));
  EXPECT_TRUE(database_.IsRefRateProblemVar("Vital Status"));
  EXPECT_FALSE(database_.IsRefRateProblemVar("Site"));

  // With an age override the override is the age variable and the stored age no population variable.
  database_.SetAgeOverride("Age at Prevalence Date (Calculated)");
  // The name passed as the override decides here, since "x" names no field. Age, accepted as age
  // and population variable before the override was set, is now refused as both.
  EXPECT_TRUE(database_.IsAgeVar("x", "Age at Prevalence Date (Calculated)"));
  EXPECT_FALSE(database_.IsAgeVar("Age", nullptr));
  EXPECT_FALSE(database_.IsPopVar("Age", nullptr));
  EXPECT_TRUE(database_.IsRateWarningVar("Age", nullptr));
  EXPECT_TRUE(database_.IsCalculatedVar("Age at Prevalence Date (Calculated)"));
}

TEST_F(OpenedDatabaseTest, SpecialVariablesAndTheCitation) {
  SetDatabaseKey("SeqNumVar", "Sequence~Sequence Central");
  SetDatabaseKey("DisableFrequencyTrends", "true");
  // The event year and the begin year name different variables, Event Year and Year, and the
  // database then reports the event date as separate.
  SetDatabaseKey("EventDateYearVar1", "Event Year");
  SetDatabaseKey("BeginDateYearvar1", "Year");
  ASSERT_TRUE(OpenDatabase(0));
  EXPECT_TRUE(database_.HasSpecialVar(9, false));
  EXPECT_FALSE(database_.HasSpecialVar(10, false));
  // The second argument can turn the answer round: number 12 is present with false and absent with
  // true.
  EXPECT_TRUE(database_.HasSpecialVar(12, false));
  EXPECT_FALSE(database_.HasSpecialVar(12, true));
  EXPECT_TRUE(database_.HasSpecialVar(11, false));
  EXPECT_FALSE(database_.HasSpecialVar(1, false));
  EXPECT_TRUE(database_.IsEventDateSeparate());
  QmString citation;
  EXPECT_EQ(database_.GetCitation(citation), "Cite Test Incidence please");
  EXPECT_EQ(database_.GetDatabaseKey("AgeVar", true), "Age");
  // The second argument says whether the key is required. A required key that is missing raises
  // with its name in the message; an optional one gives an empty string.
  EXPECT_EQ(RaisedMessage([&] { database_.GetDatabaseKey("Geogvar", true); }),
            "Could not find database key \"Geogvar\"");
  EXPECT_EQ(database_.GetDatabaseKey("Geogvar", false), "");
  EXPECT_EQ(database_.GetStdMilSection(true)->GetString("Sum1_1", ""), std::string("stdmil.cbf"));
  EXPECT_EQ(database_.GetStdMilSection(false)->GetString("Sum1_1", ""), std::string("stdpop.cbf"));
}

TEST_F(OpenedDatabaseTest, FormatsAndTextsComeFromTheDictionariesInOrder) {
  ASSERT_TRUE(OpenDatabase(2));
  ASSERT_NE(database_.GetFormat("vital status"), nullptr);
  EXPECT_EQ(database_.GetFormat("Nothing"), nullptr);
  EXPECT_EQ(database_.GetVariableText("Sex", false, false), "Sex as the patient file records it");
  // With the last argument true the file's own text for Sex is left out, yet the text of the
  // system grouping is still found.
  EXPECT_EQ(database_.GetVariableText("Sex", false, true), "");
  EXPECT_EQ(database_.GetVariableText("Age Groups", false, true), "System grouping of age");
  EXPECT_EQ(database_.GetVariableText("Year", true, false), "Years before 1990 are not collected");
  EXPECT_TRUE(database_.IsDiscrete("Sex"));
  EXPECT_TRUE(database_.IsDiscrete("Patient ID"));
}

TEST_F(OpenedDatabaseTest, HidingAndShowingByFlagsKeysAndRelatedFiles) {
  SetDatabaseKey("HideMe", "Site~Age");
  ASSERT_TRUE(OpenDatabase(2));
  std::vector<bool> saved;
  // The result, 9, equals the number of variables, not the number hidden, since Year stays
  // visible. "Related" takes in the linked file's fields, and "HideMe" is a key whose value lists
  // Site and Age.
  EXPECT_EQ(database_.HideFieldsSaved(saved, kFieldUserDefined, "Related~HideMe", false), 9);
  auto hidden = [&](const char* name) {
    return (database_.GetFieldByName(name, false, true)->GetFlags(false) & kFieldHidden) != 0;
  };
  EXPECT_TRUE(hidden("Site"));
  EXPECT_TRUE(hidden("Vital Status"));
  EXPECT_TRUE(hidden("Age Groups")) << "user-defined flag, and its base field Age is listed";
  EXPECT_FALSE(hidden("Year"));
  // The saved vector is indexed by variable number and holds the state before hiding: true for the
  // linked Sex at 6, false for Site at 3.
  EXPECT_TRUE(saved[6]) << "the linked Sex was hidden before";
  EXPECT_FALSE(saved[3]);
  database_.ShowFields(0, "HideMe", false);
  EXPECT_FALSE(hidden("Site"));
  EXPECT_TRUE(hidden("Age Groups")) << "showing compares the variable's own name only";
  // Restoring goes back to the saved state whatever was shown or hidden in between, so it must get
  // the vector filled by the matching hide call.
  database_.RestoreHiddenFields(saved, false);
  EXPECT_FALSE(hidden("Vital Status"));
  EXPECT_FALSE(hidden("Age Groups"));
}

TEST_F(OpenedDatabaseTest, OpensAGeneratedRegistryDatabase) {
  database_test::WriteGeneratedRegistry(dir_.Path("registry"), 5);
  // The new folder must be added and verified before its section can be looked up by ID.
  catalogue_.AddLocation(dir_.Path("registry").c_str());
  ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  ASSERT_TRUE(database_.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 2));
  EXPECT_EQ(database_.GetDisplayName(),
            "Synthetic Registry Incidence, 4 Registries, 1992-2021 - Linked To Synthetic Registry Patients");
  EXPECT_GT(database_.GetNumDataFields(), 10);
  EXPECT_NE(database_.GetFormat(database_.GetDatabaseKey("AgeVar", true)), nullptr);
  QmString citation;
  // A position of 0 means the citation starts with the database's name.
  EXPECT_EQ(database_.GetCitation(citation).Find("Synthetic Registry Incidence"), 0);
}

}  // namespace
