// The database list: its columns, its rows from the catalogue's sections and links, its look-ups and its sorting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sessionui/common/database_list.h"
#include "client/shell/layout_metrics.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/list_texts.h"

namespace session_test {
namespace {

// The list needs a parent window, so the fixture puts it into a real dialog and fills the
// catalogue before that is created. Each test calls SetColumns() before it adds rows.
class DatabaseListTest : public SessionFixture {
 protected:
  DatabaseListTest() : box_(host_.get(), "MissingDatabaseBox"), list(&box_, 102) {
    ExtendCatalogue([](QmIniFile& ini) {
      // The value with ~ is for the extra column, which shows it as "x, y".
      AddDatabaseSection(ini, 3, "Second Patients", {{"KeyA", "x~y"}});
      AddDatabaseSection(
          ini, 9, "Twice Linked",
          {{"LinkDBID1", "2"}, {"LinkFields1", "PatID~Reg"}, {"LinkDBID2", "3"}, {"LinkFields2", "PatID"}});
      AddDatabaseSection(ini, 10, "Alpha", {});
    });
    box_.Create();
  }
  // The window is destroyed while the list, a member, still exists.
  ~DatabaseListTest() override { box_.Destroy(); }

  QmIniSection& Section(int32_t id) { return *catalogue_.GetSectionByID(id, kDatabaseList); }

  std::vector<std::string> Column(int column) const { return ColumnTexts(list, column); }

  // Must stand before list, which is given its address: members are made in this order and
  // destroyed in reverse.
  TDialog box_;

 public:
  TDatabaseList list;
};

TEST_F(DatabaseListTest, ExtraColumnsFollowTheFixedSevenAndTheIdColumnsAreHidden) {
  // An empty title is skipped by itself. (A one-letter title's 3 characters are below the view's least width.)
  list.SetColumns("Abcdefgh~KeyA~0~~Pop Variables~PopVars~13");
  ASSERT_EQ(list.GetColumnCount(), 9);
  EXPECT_EQ(list.TListWindow::GetColumnCount(), 9);
  const int unit = static_cast<int>(6.0 * ScreenScale);
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(list.GetColumnWidth(column), 0) << column;
  }
  EXPECT_EQ(list.GetColumnWidth(4), 80 * unit);
  EXPECT_EQ(list.GetColumnWidth(5), 11 * unit);
  // A width of 0 falls back on the title: 8 letters + 2 = 10 units. The next column has 13 + 2 =
  // 15.
  EXPECT_EQ(list.GetColumnWidth(7), 10 * unit) << "the title's length plus 2";
  EXPECT_EQ(list.GetColumnWidth(8), 15 * unit);
  list.AddDatabase(Section(3), nullptr);
  EXPECT_EQ(list.GetItemText(0, 7), "x, y");
  EXPECT_EQ(list.GetItemText(0, 4), "Second Patients");
  EXPECT_EQ(list.GetItemText(0, 0), "0");
  EXPECT_EQ(list.GetItemText(0, 2), "3");
}

TEST_F(DatabaseListTest, IncompleteExtraColumnTriplesAreRefused) {
  // Title and key without a width are an error, not a column with a default.
  EXPECT_ANY_THROW(list.SetColumns("A~KeyA"));
}

TEST_F(DatabaseListTest, LinksComeFromTheDatabaseDescription) {
  // The links are read through this object; a row added with nullptr has none.
  TObDatabase database(catalogue_);
  list.SetColumns(nullptr);
  list.AddDatabase(Section(1), &database);
  list.AddDatabase(Section(9), &database);
  list.AddDatabase(Section(3), nullptr);
  EXPECT_EQ(Column(3), (std::vector<std::string>{"2", "2", ""}));
  // The star marks a row with more than one link, and the first link is the one shown.
  EXPECT_EQ(Column(5), (std::vector<std::string>{"Synthetic Registry Patients", "* Synthetic Registry Patients", ""}));
  EXPECT_EQ(list.GetItemText(1, 6), "PatID, Reg");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_FALSE(list.IsMultiLinked(0));
  EXPECT_TRUE(list.IsMultiLinked(1));
  // With true the linked ID is returned, with false the row's own.
  EXPECT_EQ(list.GetItemID(1, true), 2);
  EXPECT_EQ(list.GetItemID(1, false), 9);

  EXPECT_EQ(list.GetItemID(-1, false), 0) << "no selection";
  EXPECT_FALSE(list.IsMultiLinked(-1));
  // With true the row found is also selected, which gives row -1 a meaning in the next two checks.
  EXPECT_EQ(list.FindByID(9, true), 1);
  EXPECT_EQ(list.GetItemID(-1, false), 9);
  EXPECT_TRUE(list.IsMultiLinked(-1));
  EXPECT_EQ(list.FindByID(77, false), -1);
}

TEST_F(DatabaseListTest, IdsSortAsNumbersAndNamesAsTexts) {
  list.SetColumns(nullptr);
  // Sorted as texts the IDs would come out as 1, 10, 3, 9.
  for (const int32_t id : {10, 9, 3, 1}) {
    list.AddDatabase(Section(id), nullptr);
  }
  list.SortByColumn(TDatabaseList::kIdColumn);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"1", "3", "9", "10"}));
  list.SortByColumn(TDatabaseList::kIdColumn);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"10", "9", "3", "1"}));
  // The ID column was descending; a new column starts ascending again.
  list.SortByColumn(TDatabaseList::kNameColumn);
  EXPECT_EQ(Column(4), (std::vector<std::string>{"Alpha", "Second Patients",
                                                 "Synthetic Registry Incidence, 4 "
                                                 "Registries, 1992-2021",
                                                 "Twice Linked"}));
}

}  // namespace
}  // namespace session_test
