// The small database of the selection-statement tests: the opened-database tests' folder with formats of every
// kind a statement meets. In category "Demographics" (1): Age, a range format "* 000-120" with one label; Sex,
// labels. In "Tumor" (2): Year, a range format whose label is too long for typed values to be compressed; Site,
// labels 1-5; Morphology, Base11 codes over a range format. The system-supplied "Age Groups" regroups Age, and the
// linked patient database adds "Vital Status" (category "Follow-up").
#pragma once

#include <string>

#include "engine/catalog/headless_database_services.h"
#include "engine/subset/ob_subset.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/engine/subset/subset_formats.h"

namespace subset_test {

class SubsetFixture : public database_test::DatabaseFixture {
 protected:
  SubsetFixture() {
    for (const char* extension : {".qds", ".cbf"}) {
      std::filesystem::remove(Data("incid") + extension);
    }
    cbf_test::CreateTable(Data("incid"), {{"Age", 'S', 0, 0, 0, 8},
                                          {"Sex", 'S', 0, 0, 0, 2},
                                          {"Year", 'S'},
                                          {"Site", 'S', 0, 0, 0, 4},
                                          {"Patient ID", 'I'},
                                          {"Morphology", 'U'}});
    database_test::SetCategories(Data("incid"), {"Demographics", "Tumor"}, {1, 1, 2, 2, 0, 2});
    database_test::SetKey(Data("incid.qds"), "Field6", "UserDefined", "Base11");
    io_test::WriteAll(Data("incid.fmt"), kFormats);
    SetDatabaseUI(&ui_);
  }
  ~SubsetFixture() override { SetDatabaseUI(nullptr); }

  THeadlessDatabaseUI ui_;
};

}  // namespace subset_test
