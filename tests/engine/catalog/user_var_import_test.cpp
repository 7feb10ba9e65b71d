// The checks of a variable-definition file against an opened database: every reason of refusal in one file, the
// definitions of the accepted variables as the file gives them, the session kinds that let the special variables
// in, and the rejections entered into a variable counter.
#include "engine/catalog/user_var_import.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/catalog/headless_database_services.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_io.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/support/qm_test_support.h"

namespace {

using database_test::DatabaseFixture;

// Database 1's Age holds 0-4, 253 and 255; Sex 1 and 2; Site 1 to 5; Patient ID has no format; Vital Status lies
// in the related patient file.
constexpr const char* kImportFile =
    "[Field Links]\r\n"
    "Bad.Name=Age\r\nNo Field=Nowhere\r\nMerged Bad=Site~Nowhere\r\nValues Bad=Age\r\nWide=Age\r\n"
    "No Format=Patient ID\r\nMerged Event=Site~\r\nRelated Merge=Vital Status~\r\nEvent Var=Site\r\n"
    "Prev Age=Age\r\nPrev Sex=Sex\r\nBad Grouping=Sex\r\nsex group=Sex\r\nSite Merge=Site~\r\nDeath Cause=Site\r\n"
    "No Groupings=Site\r\nEmpty Merge=Site~\r\n"
    "\r\n"
    "[MPSIR Event]\r\nMerged Event=true\r\nEvent Var=1-3\r\n\r\n"
    "[Age at Prevalence]\r\nPrev Age=true\r\nPrev Sex=true\r\n\r\n"
    "[Survival Cause of Death]\r\nDeath Cause=true\r\n\r\n"
    "[Categories]\r\nSex Group=Mine\r\nSite Merge=Mine\r\n\r\n"
    "[Add Other]\r\nSite Merge=true\r\n\r\n"
    "[Variable Descriptions]\r\nSex Group=Grouped sexes\r\n\r\n"
    "[MergedVar=Site Merge]\r\n1={main.Site}=1\r\n2={main.Site}=2\r\n\r\n"
    "[Format=Bad.Name]\r\n0=Zero\r\n\r\n"
    "[Format=No Field]\r\n1=One\r\n\r\n"
    "[Format=Merged Bad]\r\n1=One~{Tumor.Site} = 'Lung'\r\n\r\n"
    "[Format=Values Bad]\r\n0-1=Young\r\n3-7=Gap\r\n253=Unknown\r\n9=Nine\r\n\r\n"
    "[Format=Wide]\r\n0-2000000000=All\r\n\r\n"
    "[Format=No Format]\r\n1=One\r\n\r\n"
    "[Format=Merged Event]\r\n1=Lungs~{Tumor.Site} = 'Lung'\r\n\r\n"
    "[Format=Related Merge]\r\n1=Alive~{Follow-up.Vital Status} = 'Alive'\r\n\r\n"
    "[Format=Event Var]\r\n1=Lung\r\n\r\n"
    "[Format=Prev Age]\r\n0-4=All ages\r\n\r\n"
    "[Format=Prev Sex]\r\n1-2=Both\r\n\r\n"
    "[Format=Bad Grouping]\r\n1=Men\r\n2=Women's\r\n\r\n"
    "[Format=Sex Group]\r\n1=Men\r\n2=Women\r\n\r\n"
    "[Format=Site Merge]\r\n1=Lungs~{Tumor.Site} = 'Lung'\r\n2=Rest~{Tumor.Site} = 'Breast'\r\n\r\n"
    "[Format=Death Cause]\r\n1-2=Lung or breast\r\n3-5=Other sites\r\n\r\n"
    "[Format=No Groupings]\r\n\r\n"
    "[Format=Empty Merge]\r\n";

// Each test opens the database first, because Check hands database_ to the import check and the
// reasons depend on its fields and formats. The result lists accepted and rejected variables,
// which Reasons and Accepted turn into lookups by name, so no test relies on the order of the
// lists.
class UserVarImportTest : public DatabaseFixture {
 protected:
  // The registered pointer refers to a member of this fixture, so the destructor has to withdraw
  // it before ui_ is gone.
  UserVarImportTest() { SetDatabaseUI(&ui_); }
  ~UserVarImportTest() override { SetDatabaseUI(nullptr); }

  // Writes the same text anew on every call and reads it through two objects: a format dictionary
  // for the groupings and an ini document for the other sections. Only sessionKind and the state
  // of database_ can make two results differ.
  TImportCheck Check(int32_t sessionKind) {
    const std::string file = dir_.Path("import.fmx");
    io_test::WriteAll(file, kImportFile);
    QmFormatDict formats(file.c_str(), true, 'I');
    QmIniFile document(file.c_str(), true, false, kCatalogIniOpenMode);
    return CheckImportedVariables(document, formats, database_, sessionKind);
  }
  // Rejections by name: "reason | concerns", then " key^value" per detail.
  static std::map<std::string, std::string> Reasons(const TImportCheck& check) {
    // The map sorts by name, so the comparison ignores the order of rejection. A name rejected
    // twice would keep only its last text.
    std::map<std::string, std::string> reasons;
    for (const TImportRejection& rejection : check.rejected) {
      std::string text = std::string(rejection.reason) + " | " + rejection.concerns.GetCString();
      QmIniSection details(rejection.details);
      for (int32_t i = 0; i < details.GetNumLines(); ++i) {
        // The blank stands before each detail. With nothing after the bar the text therefore has
        // two blanks, as in "invalid grouping name |  Women's^invalid name".
        text += std::string(" ") + details.GetLine(i).GetKey() + "^" + details.GetLine(i).GetValue();
      }
      reasons[rejection.name.GetCString()] = text;
    }
    return reasons;
  }
  // The pointer leads into check.accepted and is good only while that result lives. A null return
  // means the variable was not accepted, so callers assert on it before reading a member.
  static const UserVarStruct* Accepted(const TImportCheck& check, const char* name) {
    for (const UserVarStruct& definition : check.accepted) {
      if (definition.name == name) {
        return &definition;
      }
    }
    return nullptr;
  }

  THeadlessDatabaseUI ui_;
};

// The whole map is compared, so a rejection too many fails the test just as a missing one does.
// The file links 17 names: 14 are refused here and three accepted.
TEST_F(UserVarImportTest, EveryReasonOfRefusalInOneFile) {
  ASSERT_TRUE(OpenDatabase(2));
  // A bad grouping is reported once per label with its first value that the field lacks. Age holds
  // 0-4, 253 and 255, so "3-7=Gap" gives Gap^5 with no mention of 6 or 7, and "9=Nine" gives
  // Nine^9. Prev Sex shows the order of two checks: its wrong base is reported even in a rate
  // session, where Prev Age is refused for the session kind.
  const std::map<std::string, std::string> expected = {
      {"Bad.Name",
       "Illegal character in variable name.  Single quotes, tildes, equal signs, square brackets and periods are not "
       "allowed. | "},
      {"No Field", "invalid field | Nowhere"},
      {"Merged Bad", "invalid field | Nowhere"},
      {"Values Bad", "invalid value(s) | Age Gap^5 Nine^9"},
      {"Wide", "invalid value(s) | Age All^5"},
      {"No Format", "invalid value(s) | Patient ID One^1"},
      {"Merged Event", "cannot redefine merged event variable | "},
      {"Related Merge", "related field not allowed | Vital Status"},
      {"Event Var", "no referent rates | "},
      {"Prev Age", "requires Prevalence session | "},
      {"Prev Sex", "different age variable | Sex"},
      {"Bad Grouping", "invalid grouping name |  Women's^invalid name"},
      {"No Groupings", "no groupings | "},
      {"Empty Merge", "no groupings | "},
  };
  const TImportCheck check = Check(TSession::kRate);
  EXPECT_EQ(Reasons(check), expected);
  // The three are Sex Group, Site Merge and Death Cause.
  ASSERT_EQ(check.accepted.size(), 3u);
}

TEST_F(UserVarImportTest, AcceptedDefinitionsCarryTheFilesSections) {
  ASSERT_TRUE(OpenDatabase(2));
  const TImportCheck check = Check(TSession::kRate);

  const UserVarStruct* grouped = Accepted(check, "Sex Group");
  ASSERT_NE(grouped, nullptr);
  EXPECT_EQ(grouped->baseName, "Sex") << "the link's key is found without regard to case";
  EXPECT_EQ(grouped->description, "Grouped sexes");
  EXPECT_EQ(grouped->categoryName, "Mine");
  EXPECT_EQ(grouped->variableKind, 1);
  EXPECT_EQ(grouped->specialKind, UserVarStruct::kNoSpecialKind);
  EXPECT_FALSE(grouped->addOther);
  ASSERT_EQ(grouped->format.GetNumLines(), 2);
  EXPECT_STREQ(grouped->format.GetLine(1).GetLabel(), "Women");

  const UserVarStruct* merged = Accepted(check, "Site Merge");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->baseName, "");
  // The link "Site~" ends in a tilde, which marks a merged variable. Its fields are named by the
  // statements in the MergedVar section rather than by a base name.
  EXPECT_EQ(merged->variableKind, UserVarStruct::kMergedKind);
  EXPECT_TRUE(merged->addOther);
  // The section is headed "MergedVar=Site Merge", while the format made from it carries a tilde in
  // place of the equal sign.
  EXPECT_STREQ(merged->mergedFormat.GetName(), "MergedVar~Site Merge");
  ASSERT_EQ(merged->mergedFormat.GetNumLines(), 2);
  EXPECT_STREQ(merged->mergedFormat.GetLine(1).GetLabel(), "{main.Site}=2");

  const UserVarStruct* death = Accepted(check, "Death Cause");
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(death->specialKind, UserVarStruct::kCauseOfDeath);
  EXPECT_EQ(death->categoryName, "") << "a cause-of-death variable keeps its own category";
  // A special kind alone does not make an event variable; that takes a line in the MPSIR Event
  // section, which Death Cause lacks.
  EXPECT_FALSE(IsImportedEventVariable(*death));
}

TEST_F(UserVarImportTest, APrevalenceSessionLetsTheAgeAtPrevalenceVariableIn) {
  ASSERT_TRUE(OpenDatabase(2));
  // Age has to be named as the age variable before Check runs. Prev Age is linked to Age and so
  // matches it, while Prev Sex is linked to Sex and stays refused.
  database_.SetAgeOverride("Age");
  const TImportCheck check = Check(TSession::kPrevalence);
  const UserVarStruct* age = Accepted(check, "Prev Age");
  ASSERT_NE(age, nullptr);
  EXPECT_EQ(age->specialKind, UserVarStruct::kAgeAtPrevalence);
  EXPECT_EQ(age->variableKind, UserVarStruct::kPrevalenceAgeKind);
  EXPECT_EQ(Reasons(check).at("Prev Sex"), "different age variable | Sex");
  EXPECT_EQ(Reasons(check).at("Event Var"), "no referent rates | ") << "an MP-SIR session needs a referent-rate base";
}

TEST_F(UserVarImportTest, RejectionsEnterTheCounterWithTheirDetails) {
  ASSERT_TRUE(OpenDatabase(2));
  const TImportCheck check = Check(TSession::kRate);
  TVarCounter counter;
  check.AddRejections(counter);
  // Every rejection must get an entry of its own. Values Bad and Wide both concern Age, and
  // merging them would make the count too small.
  ASSERT_EQ(counter.GetNumVariables(), static_cast<int16_t>(check.rejected.size()));
  EXPECT_EQ(counter.GetNumRejected(), counter.GetNumVariables());
  const int16_t values = counter.FindVariable("Values Bad", nullptr);
  ASSERT_GE(values, 0);
  EXPECT_EQ(counter.GetUsedIn(values), "Age");
  EXPECT_EQ(counter.GetProblem(values), "invalid value(s)");
  // Five fixed parts come first and the details follow from index 5 on, so two bad groupings make
  // seven parts.
  ASSERT_EQ(counter.GetEntry(values).size(), 7u);
  EXPECT_EQ(counter.GetEntry(values)[5], "Gap^5");
  EXPECT_EQ(counter.GetEntry(values)[6], "Nine^9");
  EXPECT_NE(counter.FindVariable("No Field", nullptr), counter.FindVariable("Merged Bad", nullptr))
      << "two variables concerning one field stay apart";
}

}  // namespace
