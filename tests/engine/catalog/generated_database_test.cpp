// The catalogue over a database made by the synthetic registry generator, whose database.ini is written by a
// writer of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/make_database/database_generator.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/startup/qm_library.h"
#include "tests/engine/catalog/catalog_test_support.h"

namespace {

class GeneratedDatabaseTest : public catalog_test::CatalogFixture {
 protected:
  GeneratedDatabaseTest() { QmInitializeLibrary(); }
  ~GeneratedDatabaseTest() override { QmShutdownLibrary(); }
};

TEST_F(GeneratedDatabaseTest, EveryListFindsItsEntries) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = dir_.Path("registry");
  options.cases = 20;
  options.seed = 3;
  synthetic_registry::WriteRegistryDatabase(options);
  catalogue_.AddLocation(options.folder.c_str());
  ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));

  ASSERT_EQ(catalogue_.GetNumEntries(kDatabaseList), 2);
  EXPECT_EQ(catalogue_.GetEntryID(0, kDatabaseList), 1);
  EXPECT_EQ(catalogue_.GetEntryID(1, kDatabaseList), 2);
  EXPECT_TRUE(catalogue_.HasPopulationFile(0));
  EXPECT_FALSE(catalogue_.HasPopulationFile(1));
  EXPECT_EQ(catalogue_.GetEntryID(0, kExpectedRateList), 1);
  ASSERT_EQ(catalogue_.GetNumEntries(kStdPopulationList), 2);
  EXPECT_EQ(catalogue_.GetEntryID(0, kStdPopulationList), 1);
  EXPECT_EQ(catalogue_.GetEntryID(1, kStdPopulationList), 50004);
  EXPECT_STREQ(catalogue_.GetStdPopulationSection("Age at Diagnosis")->GetString("Sum1_1", ""), "stdmil_2000.cbf");
}

// The formats of the population and expected-rate tables laid out anew: the count without one, the expected-rate
// table's year and rate in a dictionary of its own that its section names, which the database's dictionary does not
// read; laid out as written, the database is described as before.
TEST_F(GeneratedDatabaseTest, TheTablesFormatsAreLaidOutAnew) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = dir_.Path("registry");
  options.cases = 20;
  options.seed = 3;
  synthetic_registry::WriteRegistryDatabase(options);
  const std::string apart = options.folder + "/expected_rates.fmt";
  const auto described = [this, &options](bool count, bool rates) {
    catalogue_.Clear();
    catalogue_.AddLocation(options.folder.c_str());
    ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
    ASSERT_EQ(catalogue_.GetNumEntries(kExpectedRateList), 1) << "the table's own dictionary opens";
    TObDatabase database(catalogue_);
    ASSERT_TRUE(database.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
    EXPECT_EQ(database.GetFormat("Count") != nullptr, count);
    EXPECT_EQ(database.GetFormat("Expected Rate Year") != nullptr, rates);
    EXPECT_EQ(database.GetFormat("Expected Survival") != nullptr, rates);
    EXPECT_NE(database.GetFormat("Age at Diagnosis"), nullptr);
    EXPECT_STREQ(catalogue_.GetSectionByID(1, kExpectedRateList)->GetString("Format", ""),
                 rates ? "registry.fmt" : "expected_rates.fmt");
  };

  synthetic_registry::LayOutTableFormats(options.folder, {.count = false, .rateTableApart = true});
  described(false, false);
  {
    QmIniFile dictionary(apart.c_str(), true, false, QmIniFile::kOpenMode);
    EXPECT_GE(dictionary.GetSectionIndex("Format=Expected Rate Year", 0, false), 0);
    EXPECT_GE(dictionary.GetSectionIndex("Format=Expected Survival", 0, false), 0);
    EXPECT_LT(dictionary.GetSectionIndex("Format=Count", 0, false), 0);
  }
  synthetic_registry::LayOutTableFormats(options.folder, {});
  described(true, true);
  EXPECT_FALSE(std::filesystem::exists(apart));
}

}  // namespace
