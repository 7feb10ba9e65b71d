// A small database folder for the tests of the opened database, written with the CBF driver and plain ini text:
//   [Database 1]  incid: Age (8 bits), Sex, Year (16 bits), Site, Patient ID; categories "Demographics" (Age, Sex)
//                 and "Tumor" (Year, Site); formats in incid.fmt; the system-supplied sysvars.fmt (a regrouping
//                 "Age Groups"); the user's file myvars.fmt in the user's variables folder; linked to
//   [Database 2]  patient: Patient ID, Sex (its name has a format already), Vital Status (category "Follow-up");
//   [ExpectedRateTable 1], [StdMilID.1] and [StdMil.Age]: one small table each.
// The test edits database.ini (SetKey) and the format files before it opens the catalogue (Scan).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "library/io/qm_ini_file.h"
#include "library/startup/qm_library.h"
#include "tests/engine/catalog/catalog_test_support.h"
#include "tests/library/drivers/cbf_table.h"
#include "tests/support/cached_registry_database.h"

namespace database_test {

constexpr const char* kIncidenceFormats =
    "[Format=Age]\n0=Age 0\n1=Age 1\n2=Age 2\n3=Age 3\n4=Age 4\n253=Unknown age\n255=Blank\n"
    "[Format=Sex]\n1=Male\n2=Female\n"
    "[Format=Year]\n1990=1990\n1991=1991\n1992=1992\n65535=Missing\n"
    "[Format=Site]\n1=Lung\n2=Breast\n3=Colon\n4=Prostate\n5=Other\n"
    "[Variable Descriptions]\nAge=Age at diagnosis\nSex=Sex of the patient\n"
    "[Variable Messages]\nYear=Years before 1990 are not collected\n";

constexpr const char* kPatientFormats =
    "[Format=Vital Status]\n1=Alive\n4=Dead\n"
    "[Variable Descriptions]\nVital Status=Status at last contact\nSex=Sex as the patient file records it\n";

constexpr const char* kSystemFormats =
    "[Format=Age Groups]\n0-1=Young\n2-4=Older\n"
    "[Field Links]\nAge Groups=Age\n"
    "[Variable Descriptions]\nAge Groups=System grouping of age\n";

constexpr const char* kDatabaseIni =
    "[Database 1]\n"
    "ID=1\nName=Test Incidence\nFormat=incid.fmt\nStdFormat=sysvars.fmt\nUserFormat=myvars.fmt\n"
    "CaseHeader=incid.qds\nCase1=incid.cbf\nLinkDBID1=2\nLinkFields1=Patient ID\n"
    "AgeVar=Age\nYearVar=Year\nPopVars=Age~Sex~Year\nIndivAgeVar=Age\nStdmilID=1\n"
    "Citation=Cite #name# please\n"
    "[Database 2]\n"
    "ID=2\nName=Test Patients\nFormat=patient.fmt\nCaseHeader=patient.qds\nCase1=patient.cbf\n"
    "[ExpectedRateTable 1]\n"
    "ID=1\nName=Expected survival\nSum1Header=exprates.qds\nSum1_1=exprates.cbf\nRatevar=Rate\nAgeVar=Age\n"
    "Yearvar=Year\n"
    "[StdMilID.1]\n"
    "Name=US 2000\nSum1Header=stdpop.qds\nSum1_1=stdpop.cbf\n"
    "[StdMil.Age]\n"
    "Name=US 2000 million\nSum1Header=stdmil.qds\nSum1_1=stdmil.cbf\n";

// A registry database of 20 cases made by the synthetic registry generator in folder.
inline void WriteGeneratedRegistry(const std::string& folder, uint64_t seed) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = folder;
  options.cases = 20;
  options.seed = seed;
  test_support::WriteCachedRegistryDatabase(options);
}

// Sets key=value in a section of an ini file (an empty value removes the key).
inline void SetKey(const std::string& file, const char* section, const char* key, const char* value) {
  QmIniFile ini(file.c_str(), true, false, kCatalogIniOpenMode);
  ini.GetSection(section)->SetString(key, value);
  ini.Write(true, kCatalogIniOpenMode);
}

// Gives the fields of a table's descriptor their category numbers and the file its category names.
inline void SetCategories(const std::string& table, const std::vector<const char*>& names,
                          const std::vector<int>& fieldCategories) {
  QmIniFile descriptor((table + ".qds").c_str(), true, false, kCatalogIniOpenMode);
  for (size_t i = 0; i < names.size(); ++i) {
    descriptor.GetSection("FileInfo")->SetString(("Category" + std::to_string(i + 1)).c_str(), names[i]);
  }
  for (size_t i = 0; i < fieldCategories.size(); ++i) {
    if (fieldCategories[i] > 0) {
      descriptor.GetSection(("Field" + std::to_string(i + 1)).c_str())->SetInt("Category", fieldCategories[i]);
    }
  }
  descriptor.Write(true, kCatalogIniOpenMode);
}

class DatabaseFixture : public catalog_test::CatalogFixture {
 protected:
  DatabaseFixture() : database_(catalogue_) {
    QmInitializeLibrary();
    std::filesystem::create_directories(Data());
    std::filesystem::create_directories(User());
    TPreferences().SetDataUser(User().c_str());
    cbf_test::CreateTable(Data("incid"), {{"Age", 'S', 0, 0, 0, 8},
                                          {"Sex", 'S', 0, 0, 0, 2},
                                          {"Year", 'S'},
                                          {"Site", 'S', 0, 0, 0, 4},
                                          {"Patient ID", 'I'}});
    SetCategories(Data("incid"), {"Demographics", "Tumor"}, {1, 1, 2, 2, 0});
    cbf_test::CreateTable(Data("patient"), {{"Patient ID", 'I'}, {"Sex", 'S', 0, 0, 0, 2}, {"Vital Status", 'S'}});
    SetCategories(Data("patient"), {"Follow-up"}, {0, 0, 1});
    for (const char* table : {"exprates", "stdpop", "stdmil"}) {
      cbf_test::CreateTable(Data(table), {{"Age", 'S'}, {"Rate", 'I'}});
    }
    io_test::WriteAll(Data("incid.fmt"), kIncidenceFormats);
    io_test::WriteAll(Data("patient.fmt"), kPatientFormats);
    io_test::WriteAll(Data("sysvars.fmt"), kSystemFormats);
    io_test::WriteAll(Data("database.ini"), kDatabaseIni);
  }
  ~DatabaseFixture() override {
    database_.Close();
    catalogue_.Clear();
    QmShutdownLibrary();
  }

  std::string User(const std::string& name = "") const { return dir_.Path("user") + "/" + name; }
  std::string UserFile() const { return User("myvars.fmt"); }
  void SetDatabaseKey(const char* key, const char* value, const char* section = "Database 1") {
    SetKey(Data("database.ini"), section, key, value);
  }
  // Enters the folder's databases into the catalogue.
  void Scan() {
    catalogue_.AddLocation(Data().c_str());
    ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  }
  // Scans, then opens database 1 joined to the linked database linkedId (0: none).
  bool OpenDatabase(int32_t linkedId = 0) {
    Scan();
    QmIniSection* section = catalogue_.GetSectionByID(1, kDatabaseList);
    EXPECT_NE(section, nullptr);
    return section != nullptr && database_.Open(*section, linkedId);
  }

  TObDatabase database_;
};

}  // namespace database_test
