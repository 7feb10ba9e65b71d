// Sessions set up from the opened database: data files and headers of every kind, related files, special strings,
// expected-rate and standard-population files (also from another location), built-in subsets with the prevalence
// cohort, the geography level and the summary marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/catalog/headless_database_services.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/session/vell_file.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/support/qm_test_support.h"

namespace {

using database_test::DatabaseFixture;
using qm_test::RaisedMessage;

// The frequency kind's statistic here: a code outside the list, which counts as a frequency.
constexpr int32_t kFrequency = 20;

class SessionSetupTest : public DatabaseFixture {
 protected:
  // The files of a type as "type path" lines, the folder of the data location shown as "<data>/".
  std::vector<std::string> Files(const TSession& session) {
    std::vector<std::string> files;
    for (int32_t i = 0; i < session.GetNumFiles(0); ++i) {
      std::string path = session.GetFile(0, i)->GetPath();
      const std::string folder = Data();
      if (path.rfind(folder, 0) == 0) {
        path = "<data>/" + path.substr(folder.size());
      }
      files.push_back(std::to_string(session.GetFile(0, i)->GetType()) + " " + path);
    }
    return files;
  }
};

TEST_F(SessionSetupTest, CaseFilesWithAndWithoutTheirHeader) {
  SetDatabaseKey("Case2", "incid2.cbf");
  SetDatabaseKey("FootNote", "First line~Second line");
  SetDatabaseKey("PrimaryDataType", "Populations");
  ASSERT_TRUE(OpenDatabase(0));
  TSession rate(statistic_codes::kCrudeRates);
  database_.SetDataFiles(rate, 1);
  EXPECT_EQ(Files(rate), (std::vector<std::string>{"1 <data>/incid.cbf", "1 <data>/incid2.cbf", "5 <data>/incid.qds"}));
  EXPECT_STREQ(rate.GetSpecialString(special_strings::kFootnote), "\tFirst line\r\n\tSecond line\r\n");
  EXPECT_EQ(rate.GetPrimaryDataType(), 1);

  database_.GetSection().SetString("CaseHeader", "");
  database_.GetSection().SetString("PrimaryDataType", "populations");
  database_.GetSection().SetString("FootNote", "");
  TSession other(statistic_codes::kCrudeRates);
  database_.SetDataFiles(other, 1);
  EXPECT_EQ(Files(other), (std::vector<std::string>{"1 <data>/incid.cbf", "1 <data>/incid2.cbf", "5 "}));
  EXPECT_EQ(other.GetPrimaryDataType(), 0);
  EXPECT_STREQ(other.GetSpecialString(special_strings::kFootnote), "");

  TSession populations(statistic_codes::kCrudeRates);
  database_.SetDataFiles(populations, 2);
  EXPECT_TRUE(Files(populations).empty()) << "no population keys, no header entry";
}

TEST_F(SessionSetupTest, ACaseListingWithoutCaseFilesTakesTheLastSummarySet) {
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"Sum1_1", "s1.cbf"},
                                                                                   {"Sum2_1", "s2.cbf"},
                                                                                   {"Sum3_1", "s3a.cbf"},
                                                                                   {"Sum3_2", "s3b.cbf"},
                                                                                   {"Sum3Header", "s3.qds"},
                                                                                   {"Sum1vars", "Age"},
                                                                                   {"Sum2vars", "Age~Sex"}}) {
    SetDatabaseKey(key, value);
  }
  ASSERT_TRUE(OpenDatabase(0));
  database_.GetSection().SetString("Case1", "");
  TSession listing(statistic_codes::kCaseListing);
  database_.SetDataFiles(listing, 1);
  EXPECT_EQ(Files(listing), (std::vector<std::string>{"1 <data>/s3a.cbf", "1 <data>/s3b.cbf", "5 <data>/s3.qds"}));

  // Summary files: the first set whose mark holds, then every mark is set again.
  ASSERT_EQ(database_.GetSummaryMarks().size(), 3u);
  TSession frequency(kFrequency);
  database_.CheckSummaryFiles(&frequency, nullptr);
  EXPECT_EQ(frequency.GetParameter(frequency_parameters::kUseSummaryFiles), 1);
  database_.CheckSummaryFiles(&frequency, "Sex");
  EXPECT_EQ(database_.GetSummaryMarks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(frequency.GetParameter(frequency_parameters::kUseSummaryFiles), 1);
  database_.SetDataFiles(frequency, 3);
  EXPECT_EQ(Files(frequency), (std::vector<std::string>{"3 <data>/s2.cbf", "7 "}));
  EXPECT_EQ(database_.GetSummaryMarks(), (std::vector<bool>{true, true, true}));
  database_.CheckSummaryFilesForStatement("{Site} = 1\r\nAnd {Sex} = 2", frequency);
  EXPECT_EQ(frequency.GetParameter(frequency_parameters::kUseSummaryFiles), 0);
}

// A merged variable's groupings select on fields that a summary set must hold for the count to read it; a session
// stored while the summary files were used keeps them only when a set holds every such field.
TEST_F(SessionSetupTest, TheMergedVariablesFieldsNarrowTheSummaryFiles) {
  SetDatabaseKey("Sum1_1", "s1.cbf");
  SetDatabaseKey("Sum1vars", "Age~Sex");
  ASSERT_TRUE(OpenDatabase(0));
  const auto merged = [](const char* name, const std::vector<std::string>& statements) {
    TSessionVar variable(name, TSessionVar::kRow, 0, TSessionVar::kNotSpecified);
    variable.SetName(name);
    variable.SetOrigin(TSessionVar::kMerged);
    for (size_t g = 0; g < statements.size(); ++g) {
      std::string lines = statements[g];
      for (size_t at; (at = lines.find('~')) != std::string::npos;) {
        lines.replace(at, 1, "\r\n");
      }
      variable.AddFormat(("G" + std::to_string(g) + "~" + statements[g]).c_str(), std::to_string(g + 1).c_str(),
                         lines.c_str());
    }
    return variable;
  };
  struct Case {
    const char* what;
    std::vector<std::string> statements;
    int32_t summaries;
  };
  for (const Case& c : {Case{"fields the set holds", {"{main.Sex} = 1", "{main.Age} = 0-40~AND {main.Sex} = 2"}, 1},
                        Case{"a field of a later line the set lacks", {"{main.Sex} = 1~AND {main.Site} = 2"}, 0},
                        Case{"a field of a first line the set lacks", {"{main.Sex} = 1", "{main.Site} = 2"}, 0}}) {
    for (const int32_t stored : {0, 1}) {
      TSession frequency(kFrequency);
      frequency.SetParameter(frequency_parameters::kUseSummaryFiles, stored);
      frequency.AddVariable(merged("Groups", c.statements));
      NarrowSummaryFilesByMergedVariables(database_, frequency);
      EXPECT_EQ(frequency.GetParameter(frequency_parameters::kUseSummaryFiles), stored * c.summaries)
          << c.what << ", stored " << stored;
    }
  }
}

TEST_F(SessionSetupTest, RelatedFilesOfTheLinkedDatabase) {
  ASSERT_TRUE(OpenDatabase(2));
  TSession rate(statistic_codes::kCrudeRates);
  database_.SetRelatedFiles(rate, Data().c_str());
  EXPECT_STREQ(rate.GetSpecialString(special_strings::kLinkVars), "Patient ID");
  EXPECT_EQ(Files(rate), (std::vector<std::string>{"11 <data>/patient.cbf", "12 <data>/patient.qds"}));
  database_.Close();
  ASSERT_TRUE(database_.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
  TSession unlinked(statistic_codes::kCrudeRates);
  database_.SetRelatedFiles(unlinked, Data().c_str());
  EXPECT_EQ(unlinked.GetNumFiles(0), 0);
}

TEST_F(SessionSetupTest, SpecialStringsByKindAndMissingRequiredKeys) {
  SetDatabaseKey("Geogvar", "Registry");
  SetDatabaseKey("Behavar", "Behavior~3");
  SetDatabaseKey("Citation", "#name# data");
  ASSERT_TRUE(OpenDatabase(0));
  TSession rate(statistic_codes::kCrudeRates);
  database_.SetSessionVariables(rate);
  EXPECT_STREQ(rate.GetSpecialString(special_strings::kYearVar), "Year") << "key names compare without regard to case";
  EXPECT_STREQ(rate.GetSpecialString(special_strings::kGeographicVar), "Registry");
  EXPECT_STREQ(rate.GetSpecialString(special_strings::kTumorBehaviorVar), "Behavior~3");
  EXPECT_STREQ(rate.GetSpecialString(special_strings::kCitation), "#name# data");

  TSession survival(statistic_codes::kRelativeSurvival);
  EXPECT_EQ(RaisedMessage([&] { database_.SetSessionVariables(survival); }),
            "Could not find database key \"IndivAgeCalcMonthvar\"");
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kTumorBehaviorVar), "Behavior~3")
      << "what was set before the error stays";

  for (const auto& [key, value] :
       std::vector<std::pair<const char*, const char*>>{{"EndDateVitStat1", "Vital Status~1~4"},
                                                        {"BeginDateYearvar1", "Year"},
                                                        {"BeginDateMonthvar1", "Month"},
                                                        {"EndDateMonthvar1", "Last Month"},
                                                        {"EndDateYearvar1", "Last Year"},
                                                        {"BirthDateMonthvar", "Birth Month"},
                                                        {"BirthDateYearvar", "Birth Year"},
                                                        {"PersonIDVars", "Patient ID"},
                                                        {"RecordOrderVar", "Order"},
                                                        {"SeqNumVar", "Sequence"},
                                                        {"MPSIRYearFUP", "Last Year"},
                                                        {"EventDateName1", "Event"},
                                                        {"EventDateMonthVar1", "Event Month"},
                                                        {"EventDateYearVar1", "Event Year"}}) {
    database_.GetSection().SetString(key, value);
  }
  TSession sir(statistic_codes::kMpSir);
  database_.SetSessionVariables(sir);
  EXPECT_STREQ(sir.GetSpecialString(special_strings::kAgeInYearsVar), "Age");
  EXPECT_STREQ(sir.GetSpecialString(special_strings::kMpSirEventMonthVar), "Event Month");
  EXPECT_STREQ(sir.GetSpecialString(special_strings::kMpSirEventYearVar), "Event Year");
  EXPECT_EQ(sir.GetParameter(mpsir_parameters::kEventOnIndexRecord), 1);
  database_.GetSection().SetString("EventDateName1", "");
  TSession sameDate(statistic_codes::kMpSir);
  database_.SetSessionVariables(sameDate);
  EXPECT_STREQ(sameDate.GetSpecialString(special_strings::kMpSirEventYearVar), "Year");
  EXPECT_EQ(sameDate.GetParameter(mpsir_parameters::kEventOnIndexRecord), 0);

  database_.GetSection().SetString("MidYearPopulations", "yes");
  database_.SetAgeOverride("Age at Prevalence Date (Calculated)");
  TSession prevalence(statistic_codes::kCrudePrevalence);
  database_.SetSessionVariables(prevalence);
  EXPECT_EQ(prevalence.GetParameter(prevalence_parameters::kMidYearPopulations), 1);
  EXPECT_STREQ(prevalence.GetSpecialString(special_strings::kAgeVar), "Age at Prevalence Date (Calculated)");
  EXPECT_STREQ(prevalence.GetSpecialString(special_strings::kVitalStatusVar), "Vital Status~1~4");
}

TEST_F(SessionSetupTest, ExpectedRatesAndStandardPopulationsOfTheSameFolder) {
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"OtherVar1", "Sex"}, {"OtherVar2", "Race"}, {"OtherVar3", "Region"}}) {
    SetDatabaseKey(key, value, "ExpectedRateTable 1");
  }
  ASSERT_TRUE(OpenDatabase(0));
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kRateTableId, 1);
  database_.SetExpectedRateFiles(survival);
  EXPECT_EQ(Files(survival), (std::vector<std::string>{"4 <data>/exprates.cbf", "8 <data>/exprates.qds"}));
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kRateVar), "Rate");
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kAgeVar), "Age");
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kYearVar), "Year");
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kOtherRateVar1), "Sex");
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kOtherRateVar2), "Race");
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kOtherRateVar3), "Region");
  EXPECT_STREQ(survival.GetSpecialString(special_strings::kOtherRateVar4), "");

  TSession prevalence(statistic_codes::kCrudePrevalence);
  prevalence.SetParameter(prevalence_parameters::kRateTableId, 1);
  database_.SetExpectedRateFiles(prevalence);
  EXPECT_STREQ(prevalence.GetSpecialString(special_strings::kPrevalenceExpAgeVar), "Age");
  EXPECT_STREQ(prevalence.GetSpecialString(special_strings::kPrevalenceExpYearVar), "Year");
  TSession noTable(statistic_codes::kCrudePrevalence);
  database_.SetExpectedRateFiles(noTable);
  EXPECT_EQ(noTable.GetNumFiles(0), 0);
  // A table that the statistic reads but the catalogue does not hold is refused; relative survival reads one.
  for (const double id : {999.0, 0.0, -1.0}) {
    TSession missing(statistic_codes::kRelativeSurvival);
    missing.SetParameter(survival_parameters::kRateTableId, id);
    EXPECT_THROW(database_.SetExpectedRateFiles(missing), QmException) << id;
  }
  TSession missingPrevalence(statistic_codes::kCrudePrevalence);
  missingPrevalence.SetParameter(prevalence_parameters::kRateTableId, 999);
  EXPECT_THROW(database_.SetExpectedRateFiles(missingPrevalence), QmException);

  TSession rate(statistic_codes::kCrudeRates);
  database_.SetStdPopFiles(rate, false);
  database_.SetStdPopFiles(rate, true);
  EXPECT_EQ(Files(rate), (std::vector<std::string>{"9 <data>/stdpop.cbf", "10 <data>/stdpop.qds", "9 <data>/stdmil.cbf",
                                                   "10 <data>/stdmil.qds"}));
  EXPECT_EQ(database_.GetLocationFlags(), 0u);
  database_.GetSection().SetString("StdmilID", "7");
  EXPECT_EQ(RaisedMessage([&] { database_.SetStdPopFiles(rate, false); }),
            "Initialization file has been corrupted/modified.");
}

// A rate table whose entry names a file outside the folder of database.ini stays out of the catalogue; a session that
// asks for it is refused naming the entry and why, not as an ID the folder lacks.
TEST_F(SessionSetupTest, ARateTableLeftOutOfTheCatalogueIsRefusedWithTheReason) {
  SetDatabaseKey("ID", "5", "ReferentRateTable1");
  SetDatabaseKey("Sum1_1", "../elsewhere/DBID.5.rrb", "ReferentRateTable1");
  SetDatabaseKey("ID", "7", "ExpectedRateTable 2");
  SetDatabaseKey("Sum1Header", "exprates.qds", "ExpectedRateTable 2");
  SetDatabaseKey("Sum1_1", "sub/../../exprates.cbf", "ExpectedRateTable 2");
  ASSERT_TRUE(OpenDatabase(0));
  TSession mpsir(statistic_codes::kMpSir);
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 5);
  EXPECT_EQ(RaisedMessage([&] { database_.SetReferentRateFile(mpsir); }),
            "Referent-rate table 5 in the folder " + Data() +
                " cannot be used: its line Sum1_1=../elsewhere/DBID.5.rrb names a file outside the folder of "
                "database.ini");
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kRateTableId, 7);
  EXPECT_EQ(RaisedMessage([&] { database_.SetExpectedRateFiles(survival); }),
            "Invalid File - \"Rate Table ID\" in section [Flags] is not the ID of an expected-rate table that can be "
            "used (its line Sum1_1=sub/../../exprates.cbf names a file outside the folder of database.ini): \"7\"");
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 6);
  EXPECT_EQ(RaisedMessage([&] { database_.SetReferentRateFile(mpsir); }),
            "The folder " + Data() + " holds no referent-rate table with the ID 6");
}

// A database on a server (its cache) with its rate table and standard population in a folder location: their files
// keep their folder and the location flags say so.
TEST_F(SessionSetupTest, TablesOfAnotherLocationSetTheLocationFlags) {
  const std::string serverIni =
      "[Database 1]\r\nID=1\r\nName=Served\r\nFormat=incid.fmt\r\nCaseHeader=incid.qds\r\nCase1=incid.cbf\r\n"
      "AgeVar=Age\r\nStdmilID=1\r\nUserFormat=myvars.fmt\r\n";
  std::vector<std::pair<std::string, std::string>> files = {{"database.ini", serverIni}};
  for (const char* name : {"incid.qds", "incid.cbf", "incid.fmt"}) {
    files.emplace_back(name, io_test::ReadAll(Data(name)));
  }
  servers_["obp://srv:2038"].databases.bundle = catalog_test::Bundle(files);
  ScriptLogin();
  const std::string folderIni = database_test::kDatabaseIni;
  io_test::WriteAll(Data("database.ini"), folderIni.substr(folderIni.find("[ExpectedRateTable 1]")));
  catalogue_.AddLocation("obp://srv:2038");
  catalogue_.AddLocation(Data().c_str());
  ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  ASSERT_TRUE(database_.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
  ASSERT_FALSE(database_.IsLocal());

  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kRateTableId, 1);
  database_.SetExpectedRateFiles(survival);
  database_.SetStdPopFiles(survival, false);
  EXPECT_EQ(Files(survival), (std::vector<std::string>{"4 <data>/exprates.cbf", "8 <data>/exprates.qds",
                                                       "9 <data>/stdpop.cbf", "10 <data>/stdpop.qds"}));
  EXPECT_EQ(database_.GetLocationFlags(), TObDatabase::kExpectedRatesElsewhere | TObDatabase::kStdPopElsewhere);
  TSession cases(statistic_codes::kCrudeRates);
  database_.SetDataFiles(cases, 1);
  EXPECT_EQ(Files(cases), (std::vector<std::string>{"1 incid.cbf", "5 incid.qds"})) << "server files by name";
}

TEST_F(SessionSetupTest, BuiltInSubsetsAndTheGeographyLevel) {
  SetDatabaseKey("CaseSelect", "{Site} = 1");
  SetDatabaseKey("PopSelect", "{Registry} = 2");
  SetDatabaseKey("StdMilSelect", "{County} = 3");
  SetDatabaseKey("Countyvars", "County~Registry");
  SetDatabaseKey("StateRegvars", "Registry~Site");
  SetDatabaseKey("Sum1_1", "s1.cbf");
  SetDatabaseKey("Sum1vars", "Age");
  ASSERT_TRUE(OpenDatabase(0));
  TSession rate(statistic_codes::kCrudeRates);
  database_.CheckSummaryFiles(&rate, nullptr);
  SetDatabaseSubsets(database_, rate);
  ASSERT_EQ(rate.GetNumSubsets(0), 3);
  EXPECT_STREQ(rate.GetSubset(0, 0)->GetStatement(), "{Site} = 1");
  EXPECT_EQ(rate.GetSubset(0, 0)->GetType(), 6);
  EXPECT_STREQ(rate.GetSubset(0, 1)->GetStatement(), "{main.Registry} = 2");
  EXPECT_EQ(rate.GetSubset(0, 2)->GetType(), 8);
  EXPECT_EQ(rate.GetParameter(rate_parameters::kUseSummaryFiles), 0) << "Site is not among the summary variables";
  EXPECT_EQ(rate.GetGeographicIndicator(), 2) << "County of the standard-population selection";

  TSession frequency(kFrequency);
  database_.SetGeogLevel(frequency, "Site");
  EXPECT_EQ(frequency.GetGeographicIndicator(), 1);
  database_.SetGeogLevel(frequency, "Registry");
  EXPECT_EQ(frequency.GetGeographicIndicator(), 2) << "a name listed under both keys counts as a county";
  database_.SetGeogLevel(frequency, "Site");
  EXPECT_EQ(frequency.GetGeographicIndicator(), 2);
}

TEST_F(SessionSetupTest, ThePrevalenceCohortExcludesTheTopCodes) {
  SetDatabaseKey("PrevSurvivalSelect", "{main.Site} = 1");
  ASSERT_TRUE(OpenDatabase(0));
  TSession prevalence(statistic_codes::kCrudePrevalence);
  prevalence.SetParameter(prevalence_parameters::kSurvivalMethod, 1);
  prevalence.SetSpecialString(special_strings::kAgeInYearsVar, "Age");
  prevalence.SetSpecialString(special_strings::kYearVar, "Year~x");
  prevalence.SetSpecialString(special_strings::kOtherRateVar1, "Sex~1");
  const std::optional<QmString> cohort = database_.AddStandardSubsets(prevalence);
  ASSERT_TRUE(cohort.has_value());
  EXPECT_STREQ(cohort->GetCString(),
               "({main.Site} = 1)\r\nand {main.Sex}=1\r\nand NOT {main.Age}=253,255\r\nand NOT {main.Year}=65535");
  EXPECT_EQ(prevalence.GetNumSubsets(13), 0) << "added once converted";

  // The stored values of the exclusions and top codes are shown by their labels.
  SetDatabaseSubsets(database_, prevalence);
  ASSERT_EQ(prevalence.GetNumSubsets(13), 1);
  EXPECT_STREQ(prevalence.GetSubset(13, 0)->GetStatement(), cohort->GetCString());
  EXPECT_STREQ(prevalence.GetSubset(13, 0)->GetDisplay(),
               " ({main.Site} = 'Lung')\r\nAND {main.Sex} = 'Male'\r\nAND NOT{main.Age} = 'Unknown age','Blank'\r\n"
               "AND NOT{main.Year} = 'Missing'\r\n");
}

// The cohort, in stored values, is converted as the program's pages convert a saved statement: the subset keeps the
// statement and shows it by its labels; a value without a line in its variable's format refuses it, although every
// variable it names exists.
TEST_F(SessionSetupTest, TheCohortIsConvertedForTheDatabase) {
  SetDatabaseKey("PrevSurvivalSelect", "{main.Site} = 1");
  ASSERT_TRUE(OpenDatabase(0));
  TSession prevalence(statistic_codes::kCrudePrevalence);
  prevalence.SetParameter(prevalence_parameters::kSurvivalMethod, 2);
  SetDatabaseSubsets(database_, prevalence);
  ASSERT_EQ(prevalence.GetNumSubsets(13), 1);
  EXPECT_STREQ(prevalence.GetSubset(13, 0)->GetStatement(), "{main.Site} = 1");
  EXPECT_STREQ(prevalence.GetSubset(13, 0)->GetDisplay(), " {main.Site} = 'Lung'\r\n");
}

TEST_F(SessionSetupTest, ACohortWhoseValuesDoNotConvertIsRefused) {
  SetDatabaseKey("PrevSurvivalSelect", "{main.Site} = 9");
  ASSERT_TRUE(OpenDatabase(0));
  TSession refused(statistic_codes::kCrudePrevalence);
  refused.SetParameter(prevalence_parameters::kSurvivalMethod, 2);
  EXPECT_EQ(RaisedMessage([&] { SetDatabaseSubsets(database_, refused); }), "Could not convert special cohort subset!");
  EXPECT_EQ(refused.GetNumSubsets(13), 0);
}

TEST_F(SessionSetupTest, ASavedSessionIsSetUpAgainFromADataFolder) {
  const std::string folder = dir_.Path("registry");
  database_test::WriteGeneratedRegistry(folder, 7);
  TSession rate(statistic_codes::kCrudeRates);
  rate.SetParameter(rate_parameters::kDatabaseId, 1);
  rate.SetParameter(rate_parameters::kLinkedDatabaseId, 2);
  rate.SetStandardYear("2000 US Std Population");
  rate.AddFile(1, "/elsewhere/old.cbf");
  rate.AddSubset("{main.Old} = 1", "{main.Old} = 1", TSubset::kStdPrimary);
  rate.AddSubset("{main.Sex} = 1", "Sex is male", TSubset::kPrimary);
  SetSessionFromDataFolder(rate, folder.c_str());

  std::vector<std::string> files;
  for (int32_t i = 0; i < rate.GetNumFiles(0); ++i) {
    const TVellFile& file = *rate.GetFile(0, i);
    files.push_back(std::to_string(file.GetType()) + " " + std::filesystem::path(file.GetPath()).filename().string());
  }
  EXPECT_EQ(files, (std::vector<std::string>{"1 cases1.cbf", "1 cases2.cbf", "5 cases1.qds", "2 populations.cbf",
                                             "6 populations.qds", "3 summary1.cbf", "7 summary1.qds",
                                             "9 stdpop_2000.cbf", "10 stdpop_2000.qds"}))
      << "nothing of the linked database, which the session does not read";
  EXPECT_EQ(rate.GetNumSubsets(TSubset::kStdPrimary), 0);
  ASSERT_EQ(rate.GetNumSubsets(TSubset::kPrimary), 1);
  EXPECT_STREQ(rate.GetSubset(TSubset::kPrimary, 0)->GetDisplay(), "Sex is male");
  EXPECT_STREQ(rate.GetDatabase(),
               "Synthetic Registry Incidence, 4 Registries, 1992-2021 - Linked To Synthetic "
               "Registry Patients");
  EXPECT_EQ(rate.GetParameter(rate_parameters::kLinkedDatabaseId), 2);
  EXPECT_STRNE(rate.GetSpecialString(special_strings::kYearVar), "") << "the year variable";

  // A variable that the summary set lacks keeps the summary files out.
  TSession byPatient(statistic_codes::kCrudeRates);
  byPatient.SetParameter(rate_parameters::kDatabaseId, 1);
  TSessionVar patient(rate.GetSpecialString(special_strings::kPersonIdVars));
  patient.SetName(rate.GetSpecialString(special_strings::kPersonIdVars));
  byPatient.AddVariable(patient);
  SetSessionFromDataFolder(byPatient, folder.c_str());
  EXPECT_EQ(byPatient.GetNumFiles(3), 0);
  EXPECT_EQ(byPatient.GetParameter(rate_parameters::kUseSummaryFiles), 0);
  EXPECT_EQ(byPatient.GetNumFiles(11), 0) << "no linked database asked for";

  // An MP-SIR session takes its referent-rate table from the folder's list by parameter 20.
  TSession mpsir(statistic_codes::kMpSir);
  mpsir.SetParameter(mpsir_parameters::kDatabaseId, 1);
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 5);
  EXPECT_NE(RaisedMessage([&] {
              SetSessionFromDataFolder(mpsir, folder.c_str());
            }).find(" holds no referent-rate table with the ID 5"),
            std::string::npos);

  TSession unknown(statistic_codes::kCrudeRates);
  unknown.SetParameter(rate_parameters::kDatabaseId, 9);
  EXPECT_EQ(RaisedMessage([&] { SetSessionFromDataFolder(unknown, folder.c_str()); }),
            "Invalid File - \"Database ID\" in section [Flags] is not the ID of a database of the folder " + folder +
                ": \"9\"");
  EXPECT_EQ(RaisedMessage([&] { SetSessionFromDataFolder(unknown, dir_.Path("nothing").c_str()); }),
            "The folder " + dir_.Path("nothing") +
                " holds no database.ini, the description of the database the session runs on");
}

// The linked database's files are the session's only where its run reads that database: its file link type says so,
// as the pages' store sets it, or a variable or a selection statement reads a linked field. A session that reads
// nothing of it gets none, so that no record source opens its data file.
TEST_F(SessionSetupTest, TheLinkedDatabaseIsGivenToASessionThatReadsIt) {
  const std::string folder = dir_.Path("registry");
  database_test::WriteGeneratedRegistry(folder, 7);
  const struct {
    const char* name;
    int32_t fileLinkType;
    const char* variable;
    const char* statement;
    bool related;
  } cases[] = {
      {"nothing linked", 0, "Sex", "{main.Sex} = 1", false},
      {"a selection on the linked database", 1, nullptr, "{link.Marital Status} = 1", true},
      {"a table variable of the linked database", 2, "Marital Status", nullptr, true},
      {"both", 3, "Marital Status", "{link.Marital Status} = 1", true},
      {"a linked variable its store has not marked", 0, "Marital Status", nullptr, true},
      {"a linked selection its store has not marked", 0, nullptr, "{link.Marital Status} = 1", true},
  };
  for (const auto& c : cases) {
    TSession rate(statistic_codes::kCrudeRates);
    rate.SetParameter(rate_parameters::kDatabaseId, 1);
    rate.SetParameter(rate_parameters::kLinkedDatabaseId, 2);
    rate.SetFileLinkType(c.fileLinkType);
    if (c.variable != nullptr) {
      TSessionVar variable(c.variable);
      variable.SetName(c.variable);
      rate.AddVariable(variable);
    }
    if (c.statement != nullptr) {
      rate.AddSubset(c.statement, c.statement, TSubset::kPrimary);
    }
    SetSessionFromDataFolder(rate, folder.c_str());
    EXPECT_EQ(rate.GetFileLinkType(), c.fileLinkType) << c.name << ": the store of the files sets no link type";
    if (!c.related) {
      EXPECT_EQ(rate.GetNumFiles(TVellFile::kRelated), 0) << c.name;
      EXPECT_EQ(rate.GetNumFiles(TVellFile::kRelatedHeader), 0) << c.name;
      EXPECT_STREQ(rate.GetSpecialString(special_strings::kLinkVars), "") << c.name;
      continue;
    }
    ASSERT_EQ(rate.GetNumFiles(TVellFile::kRelated), 1) << c.name;
    ASSERT_EQ(rate.GetNumFiles(TVellFile::kRelatedHeader), 1) << c.name;
    EXPECT_EQ(rate.GetFileName(TVellFile::kRelated, 0), folder + "/patients.cbf") << c.name;
    EXPECT_EQ(rate.GetFileName(TVellFile::kRelatedHeader, 0), folder + "/patients.qds") << c.name;
    EXPECT_STREQ(rate.GetSpecialString(special_strings::kLinkVars),
                 rate.GetSpecialString(special_strings::kPersonIdVars))
        << c.name << ": the patient ID links the two databases";
  }
}

// A generated registry whose files lie in location/subfolder, described by a database.ini in location whose file
// keys name them from there ("Case1=reg/cases1.cbf"), each key and name as rewrite gives it; the registry's own
// database.ini goes unless kept. Returns the registry's folder.
std::string RegistryBelow(const std::string& location, const std::string& subfolder, bool keepOwn = false,
                          const std::function<void(QmIniLine&)>& rewrite = nullptr) {
  const std::string registry = location + "/" + subfolder;
  database_test::WriteGeneratedRegistry(registry, 7);
  QmIniFile ini((registry + "/database.ini").c_str(), true, false, QmIniFile::kOpenMode);
  for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
    QmIniSection& section = *ini.GetSection(i);
    for (int32_t k = 0; k < section.GetNumLines(); ++k) {
      QmIniLine& line = section.GetLine(k);
      std::error_code error;
      if (*line.GetValue() != '\0' && std::filesystem::is_regular_file(registry + "/" + line.GetValue(), error)) {
        line.SetValue((subfolder + "/" + line.GetValue()).c_str());
        if (rewrite) {
          rewrite(line);
        }
      }
    }
  }
  ini.SetName((location + "/database.ini").c_str(), true, QmIniFile::kOpenMode);
  ini.Write(true, QmIniFile::kOpenMode);
  if (!keepOwn) {
    std::filesystem::remove(registry + "/database.ini");
  }
  return registry;
}

TSession StoredRateSession(int32_t id, const std::string& caseFile) {
  TSession rate(statistic_codes::kCrudeRates);
  rate.SetParameter(rate_parameters::kDatabaseId, id);
  rate.AddFile(TVellFile::kPopulation, "/elsewhere/populations.cbf");
  rate.AddFile(TVellFile::kCase, caseFile.c_str());
  return rate;
}

// The folder of the location whose database a stored session opens.
std::string StoredLocation(const TSession& session) {
  std::string found;
  OpenStoredDatabase(session,
                     [&found](TObDatabase& database) { found = database.GetDataLocation()->GetPath().GetCString(); });
  return found;
}

// A saved session finds its database where its case file lies: in the folder of the case file or the nearest folder
// above it whose database.ini describes the session's database with that file (a location that keeps its database in
// a folder of its own, "Case1=reg/cases1.cbf"); a case file no database.ini describes is refused naming it, and one
// that another database names is refused naming the session's database ID.
TEST_F(SessionSetupTest, AStoredSessionFindsItsDatabaseFromItsCaseFileUpwards) {
  const std::string location = dir_.Path("location");
  const std::string registry = RegistryBelow(location, "reg");
  EXPECT_EQ(StoredLocation(StoredRateSession(1, registry + "/cases1.cbf")), location + "/");

  EXPECT_EQ(
      RaisedMessage([&] { OpenStoredDatabase(StoredRateSession(1, dir_.Path("cases1.cbf")), [](TObDatabase&) {}); }),
      "No database.ini in the folder of the session's case file " + dir_.Path("cases1.cbf") +
          " or in a folder above it describes the session's database (ID 1) with that file, so the session "
          "names no database to run on");
  EXPECT_EQ(
      RaisedMessage([&] { OpenStoredDatabase(StoredRateSession(2, registry + "/cases1.cbf"), [](TObDatabase&) {}); }),
      "Invalid File - \"Database ID\" in section [Flags] is not the ID of a database of the folder " + location +
          "/ that names the session's case file " + registry +
          "/cases1.cbf among its files (database 1 does): "
          "\"2\"");
  EXPECT_EQ(RaisedMessage([&] { OpenStoredDatabase(StoredRateSession(1, "reg/cases1.cbf"), [](TObDatabase&) {}); }),
            "Invalid File - \"2\" in section [Files] is not a path from the root folder (\"/...\"): a run on this "
            "computer reads no data file from the folder it was started in: \"reg/cases1.cbf\"");
  // A name longer than a path may be names no file this computer opens: refused before any folder is looked at.
  std::string deep = registry;
  while (deep.size() < 100000) {
    deep += "/a";
  }
  EXPECT_EQ(RaisedMessage([&] { OpenStoredDatabase(StoredRateSession(1, deep + "/cases1.cbf"), [](TObDatabase&) {}); }),
            "The session's case file (\"2\" in section [Files]) is named by " + std::to_string(deep.size() + 11) +
                " bytes, more than the 4095 of the longest path this computer opens, so it names no database to run "
                "on");
}

// The finder reads database.ini as the catalogue does: keys in any letter case, "\" as "/" in the names of every file,
// and one rule for every file key: a section that names a file outside its folder, its system format among them, is
// refused on both roads, naming the line.
TEST_F(SessionSetupTest, TheFinderReadsDatabaseIniAsTheCatalogueDoes) {
  const std::string location = dir_.Path("location");
  const std::string registry = RegistryBelow(location, "reg", false, [](QmIniLine& line) {
    std::string key = line.GetKey();
    std::string value = line.GetValue();
    std::transform(key.begin(), key.end(), key.begin(), [](char c) { return AsciiUpper(c); });
    std::replace(value.begin(), value.end(), '/', '\\');
    line.SetKey(key.c_str());
    line.SetValue(value.c_str());
  });
  const TSession session = StoredRateSession(1, registry + "/cases1.cbf");
  TSession stored(session);
  OpenStoredDatabase(stored, [&stored](TObDatabase& database) { SetSessionFromDatabase(database, stored); });
  EXPECT_EQ(stored.GetFileName(TVellFile::kCase, 0), registry + "/cases1.cbf");
  EXPECT_EQ(stored.GetFileName(TVellFile::kPopulation, 0), registry + "/populations.cbf");

  database_test::SetKey(location + "/database.ini", "Database 1", "StdFormat", "../outside.fmt");
  const std::string line = "its line STDFORMAT=../outside.fmt names a file outside the folder of database.ini";
  EXPECT_EQ(RaisedMessage([&] { OpenStoredDatabase(session, [](TObDatabase&) {}); }),
            "Database 1 of " + location + "/database.ini, which names the session's case file " + registry +
                "/cases1.cbf, cannot be used: " + line);
  EXPECT_EQ(RaisedMessage([&] { OpenDataFolderDatabase(session, location.c_str(), [](TObDatabase&) {}); }),
            "Invalid File - \"Database ID\" in section [Flags] is not the ID of a database of the folder " + location +
                " that can be used (" + line + "): \"1\"");
}

// A section that asks for a version of the program is judged against this program's version on every road, as the
// program's catalogue judges it.
TEST_F(SessionSetupTest, ARunsCatalogueKnowsTheProgramsVersion) {
  const std::string registry = dir_.Path("registry");
  database_test::WriteGeneratedRegistry(registry, 7);
  const TSession session = StoredRateSession(1, registry + "/cases1.cbf");
  QmString version;
  TPreferences().GetProductVersion(version);
  database_test::SetKey(registry + "/database.ini", "Database 1", "MinimumVersion", version);
  EXPECT_EQ(StoredLocation(session), registry + "/");
  OpenDataFolderDatabase(session, registry.c_str(), [](TObDatabase&) {});
  database_test::SetKey(registry + "/database.ini", "Database 1", "MinimumVersion", "9999");
  EXPECT_EQ(RaisedMessage([&] { OpenStoredDatabase(session, [](TObDatabase&) {}); }),
            "Database 1 of " + registry + "/database.ini, which names the session's case file " + registry +
                "/cases1.cbf, cannot be used: it needs version 9999 of the program");
}

// The catalogue of a run is the program's: the folder locations of the preferences, led by the one whose database
// describes the session's case file, else by the nearest folder above the case file that does; where none does, the
// preferences' database of the session's ID (a session saved on another computer). Tables come from any location.
TEST_F(SessionSetupTest, AStoredSessionRunsOnTheCatalogueOfThePreferences) {
  const std::string location = dir_.Path("location");
  // Two database.ini describe one database: the location's, and one beside the case files with another divisor.
  const std::string registry = RegistryBelow(location, "reg", true);
  database_test::SetKey(registry + "/database.ini", "Database 1", "PopulationCountDivisor", "10");
  const TSession session = StoredRateSession(1, registry + "/cases1.cbf");
  EXPECT_EQ(StoredLocation(session), registry + "/") << "no preferences: the nearest";
  TPreferences().SetDataLocation((location + "/").c_str(), 1, true);
  EXPECT_EQ(StoredLocation(session), location + "/") << "the preferences' location describes it";

  // A location of the preferences with another database of the same ID: the one that describes the case file leads.
  const std::string other = dir_.Path("other");
  database_test::WriteGeneratedRegistry(other, 8);
  TPreferences().SetDataLocation((other + "/").c_str(), 1, true);
  TPreferences().SetDataLocation((location + "/").c_str(), 2, true);
  EXPECT_EQ(StoredLocation(session), location + "/");
  TPreferences().SetDataLocation("", 2, true);
  EXPECT_EQ(StoredLocation(session), registry + "/") << "the nearest folder above the case file describes it";
  // A case file no database.ini describes: the preferences' database of the session's ID, as the program takes it.
  EXPECT_EQ(StoredLocation(StoredRateSession(1, dir_.Path("elsewhere/reg/cases1.cbf"))), other + "/");
  EXPECT_EQ(
      RaisedMessage([&] { OpenStoredDatabase(StoredRateSession(5, dir_.Path("cases1.cbf")), [](TObDatabase&) {}); }),
      "No database.ini in the folder of the session's case file " + dir_.Path("cases1.cbf") +
          " or in a folder above it describes the session's database (ID 5) with that file, so the session "
          "names no database to run on");
}

// An expected-rate table that lies in a data location of its own, named in the preferences, reaches a survival
// session on both roads; --data names the database, whose folder leads the preferences' locations.
TEST_F(SessionSetupTest, TablesAreLookedUpInEveryLocationOfThePreferences) {
  const std::string registry = dir_.Path("registry");
  database_test::WriteGeneratedRegistry(registry, 7);
  const std::string rates = dir_.Path("rates");
  std::filesystem::create_directories(rates);
  {
    QmIniFile ini((registry + "/database.ini").c_str(), true, false, QmIniFile::kOpenMode);
    QmIniFile table((rates + "/database.ini").c_str(), true, true, QmIniFile::kOpenMode);
    QmIniSection& section = table.AddSection(*ini.GetSection("ExpectedRateTable 1"));
    for (const char* key : {"Format", "Sum1Header", "Sum1_1"}) {
      const std::string name = section.GetString(key, "");
      for (const auto& entry : std::filesystem::directory_iterator(registry)) {
        if (entry.path().stem() == std::filesystem::path(name).stem()) {
          std::filesystem::copy_file(entry.path(), rates + "/" + entry.path().filename().string(),
                                     std::filesystem::copy_options::overwrite_existing);
        }
      }
    }
    table.Write(true, QmIniFile::kOpenMode);
    ini.DeleteSection("ExpectedRateTable 1");
    ini.Write(true, QmIniFile::kOpenMode);
  }
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kDatabaseId, 1);
  survival.SetParameter(survival_parameters::kRateTableId, 1);
  survival.AddFile(TVellFile::kCase, (registry + "/cases1.cbf").c_str());
  const auto rateFile = [&survival](const std::string& folder) {
    TSession set(survival);
    const auto setUp = [&set](TObDatabase& database) { SetSessionFromDatabase(database, set); };
    folder.empty() ? OpenStoredDatabase(set, setUp) : OpenDataFolderDatabase(set, folder.c_str(), setUp);
    return std::string(set.GetFileName(TVellFile::kRate, 0));
  };
  EXPECT_NE(RaisedMessage([&] { rateFile(""); }).find("is not the ID of an expected-rate table of the catalogue"),
            std::string::npos);
  TPreferences().SetDataLocation((registry + "/").c_str(), 1, true);
  TPreferences().SetDataLocation((rates + "/").c_str(), 2, true);
  EXPECT_EQ(rateFile(""), rates + "/expected_rates.cbf");
  EXPECT_EQ(rateFile(registry), rates + "/expected_rates.cbf");

  // The folder --data names is the database's, though a location of the preferences holds a database of that ID.
  TPreferences().SetDataLocation((rates + "/").c_str(), 1, true);
  const std::string other = dir_.Path("other");
  database_test::WriteGeneratedRegistry(other, 8);
  TPreferences().SetDataLocation((other + "/").c_str(), 2, true);
  std::string opened;
  OpenDataFolderDatabase(survival, registry.c_str(), [&opened](TObDatabase& database) {
    opened = database.GetDataLocation()->GetPath().GetCString();
  });
  EXPECT_EQ(opened, registry + "/");
  EXPECT_EQ(RaisedMessage([&] { OpenDataFolderDatabase(survival, rates.c_str(), [](TObDatabase&) {}); }),
            "Invalid File - \"Database ID\" in section [Flags] is not the ID of a database of the folder " + rates +
                ": \"1\"");
}

}  // namespace
