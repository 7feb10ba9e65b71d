// The variable trees over a database made by the synthetic registry generator: categories in order with their
// variables, the pictures by the variables' flags, the selection by number or name (a variable without a category
// found under "Other and Unspecified"), and the selection kept across a reload.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "client/shell/field_trees.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "library/files/qm_field.h"
#include "platform/ui/dialog.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/support/cached_registry_database.h"

namespace shell_test {
namespace {

// Loads variable trees into a live dialog and compares what they show with expected text. The
// fixture writes a 20-case registry from a fixed seed, makes its folder known to the catalogue and
// creates the dialog; each test then opens section 1, changes fields of the open database and
// calls LoadDatabase to bring the changes into the tree. Shown turns the tree into lines of text,
// and Groups and Picture parse those lines, so the three must agree on one line format.
constexpr int kTreeId = 130;

class TreeBox : public TDialog {
 public:
  // The name must match the template the fixture registers, and kTreeId the control inside it, so
  // both have to change together.
  TreeBox() : TDialog(nullptr, "FieldTreeBox"), tree(this, kTreeId) {}
  TCategoryFldListBox tree;
};

class FieldTreesTest : public ShellFixture {
 protected:
  // The order matters: the database files must exist before their folder is added and verified,
  // and the dialog template must be registered before the box is created. EXPECT_TRUE is used
  // because the ASSERT macros return from the function, which a constructor does not allow.
  FieldTreesTest() : database_(catalogue_) {
    TPreferences().SetDataUser(Folder("user").c_str());
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = Folder("registry");
    options.cases = 20;
    options.seed = 5;
    test_support::WriteCachedRegistryDatabase(options);
    catalogue_.AddLocation(options.folder.c_str());
    EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
    RegisterDialogTemplate({"FieldTreeBox",
                            "Variables",
                            {200, 200},
                            kDialogFont,
                            {{kTreeId, kTreeView | kBorder | kShowSelAlways, "", {4, 4, 192, 192}}}});
    box_ = std::make_unique<TreeBox>();
    box_->Create();
  }
  // Takes down in the reverse order of use: the tree first, then the database it was loaded from,
  // then the catalogue the database was built on.
  ~FieldTreesTest() override {
    box_->Destroy();
    database_.Close();
    catalogue_.Clear();
  }

  // The section pointer is dereferenced unchecked, so id must be one the catalogue knows. A failed
  // ASSERT_TRUE leaves only this method; the calling test runs on.
  void Open(int32_t id) { ASSERT_TRUE(database_.Open(*catalogue_.GetSectionByID(id, kDatabaseList), 0)); }
  // Returns the database's own field, so a change made through it shows in the tree after the next
  // LoadDatabase. The name must exist, as the result is dereferenced unchecked.
  QmField& Field(const char* name) { return *database_.GetFieldByName(name, false, true); }

  // The tree's top-level items as "name #number", each followed by its variables as "  name: picture".
  std::vector<std::string> Shown() {
    std::vector<std::string> lines;
    // Walks exactly two levels, groups and their variables; anything nested deeper would not be
    // listed. The two leading spaces are what tells a variable's line from a group's.
    for (TTreeNode group = box_->tree.GetRoot().GetFirstChild(); group.IsValid(); group = group.GetNextSibling()) {
      lines.push_back(group.GetText() + " #" + std::to_string(TFileFldListBox::ItemNumber(group.GetItemData())));
      for (TTreeNode item = group.GetFirstChild(); item.IsValid(); item = item.GetNextSibling()) {
        lines.push_back("  " + item.GetText() + ": " + std::to_string(item.GetImageIndex()));
      }
    }
    return lines;
  }
  std::vector<std::string> Groups() {
    std::vector<std::string> groups;
    for (const std::string& line : Shown()) {
      // No line is empty, since " #" or ": " is always added, so line[0] can be read.
      if (line[0] != ' ') {
        groups.push_back(line);
      }
    }
    return groups;
  }
  // The picture shown for the variable, -1 when it is not listed.
  int Picture(const std::string& name) {
    for (const std::string& line : Shown()) {
      // rfind with position 0 tests only the start of the line. The ": " after the name keeps
      // "Calculated" from matching "  Calculated Age: 7".
      if (line.rfind("  " + name + ": ", 0) == 0) {
        // Skips two spaces, the name and ": ", which is the name's length plus 4: for "  County:
        // 2" that is 10, leaving "2".
        return std::stoi(line.substr(name.size() + 4));
      }
    }
    return -1;
  }

  // Declared before database_, which is constructed from it: members are initialised in this order
  // and destroyed in reverse, so the catalogue outlives the database.
  TObData catalogue_;
  TObDatabase database_;
  std::unique_ptr<TreeBox> box_;
};

TEST_F(FieldTreesTest, CategoriesComeInOrderWithoutEmptyOnesAndOtherVariablesLast) {
  Open(1);
  // Read before any variable is added; the age-at-prevalence group is later expected at base - 1.
  const uint16_t base = database_.GetNumCategories(false);
  Field("County").SetCategory(0);
  Field("Race").SetHidden(true);
  // The reference is taken first, because the field can no longer be looked up as "Registry" once
  // its name is empty.
  QmField& unnamed = Field("Registry");
  unnamed.SetName("", unnamed.GetDescription(), nullptr, -1);
  box_->tree.LoadDatabase(database_);
  std::vector<std::string> groups = Groups();
  // The numbers are category numbers, not positions: they jump from 7 to 11 where categories have
  // nothing to show.
  EXPECT_EQ(groups, (std::vector<std::string>{"Record Identification #1", "Demographics #2", "Dates #3", "Tumour #4",
                                              "Follow-up #5", "Selection Flags #6", "System-Supplied #7",
                                              "Survival-Specific #11", "Other and Unspecified #9999"}))
      << "empty categories are gone";
  EXPECT_EQ(Picture("County"), 2);
  EXPECT_EQ(Picture("Race"), -1) << "hidden";
  EXPECT_EQ(Picture(""), -1) << "unnamed";
  EXPECT_EQ(Picture("Sex"), 2) << "a field of the data file";

  // Adds the variable to the database only; the tree must be loaded again to show it.
  ASSERT_NE(database_.AddAgeAtPrevalenceVariable(), nullptr);
  box_->tree.LoadDatabase(database_);
  groups = Groups();
  // front() and back() are undefined on an empty vector, so the test stops here if nothing is
  // listed.
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front(), "Age at Prevalence Date #" + std::to_string(base - 1));
  EXPECT_EQ(groups.back(), "Other and Unspecified #9999");
  EXPECT_EQ(Picture(TObDatabase::kAgeAtPrevalenceName), 5) << "the age override itself is a plain calculated one";

  // A variable of "Other and Unspecified" is of category 9999.
  TDialogDriver driver(*box_);
  driver.ClickTreeItem(kTreeId, {"Other and Unspecified", "County"});
  EXPECT_EQ(box_->tree.GetSelectedCategory(), 9999);
  TFieldSelection selected;
  EXPECT_EQ(box_->tree.GetSelectedField(selected), database_.GetFieldNumber("County", false, false));
  EXPECT_EQ(selected.name, "County");
  EXPECT_EQ(selected.groupName, "Other and Unspecified");
  EXPECT_EQ(selected.category, 9999);
  driver.ClickTreeItem(kTreeId, {"Dates"});
  EXPECT_EQ(box_->tree.GetSelectedCategory(), 3);
  EXPECT_EQ(box_->tree.GetSelectedField(selected), -1) << "a category is no variable";
}

TEST_F(FieldTreesTest, PicturesFollowTheVariablesFlags) {
  Open(1);
  const auto base = static_cast<int16_t>(database_.GetNumCategories(false));
  struct Case {
    const char* name;
    uint32_t flags;
    int16_t category;
    int picture;
  };
  // Flags alone do not decide the picture: plain kFieldUserDefined gives 8 at base - 7 and base -
  // 6, but 4 at base - 5. The casts are needed because base - 5 is an int, which braces will not
  // narrow to int16_t.
  const Case cases[] = {
      {"Saved Calculated", kFieldUserDefined | kFieldCalculated, static_cast<int16_t>(base - 5), 6},
      {"Saved System", kFieldUserDefined, static_cast<int16_t>(base - 7), 8},
      {"Saved Merged System", kFieldUserDefined, static_cast<int16_t>(base - 6), 8},
      {"Saved Regrouping", kFieldUserDefined, static_cast<int16_t>(base - 5), 4},
      {"Calculated Age", kFieldCalculated | kFieldCalculatedAge, base, 7},
      {"Calculated", kFieldCalculated, base, 5},
      {"Session Only", 0, static_cast<int16_t>(base - 5), 3},
  };
  for (const Case& c : cases) {
    QmField* field = database_.AddExtraVariable(c.name, "Sex", false);
    ASSERT_NE(field, nullptr);
    // Flags and category are set after the variable is made from "Sex", so the table's values are
    // the ones the tree reads.
    field->SetFlags(c.flags, false);
    field->SetCategory(c.category);
  }
  box_->tree.LoadDatabase(database_);
  for (const Case& c : cases) {
    EXPECT_EQ(Picture(c.name), c.picture) << c.name;
  }
  EXPECT_EQ(Picture("Stage"), 2);
  // The flags stay as they were; naming the variable as the override is enough to turn picture 7
  // into 5 at the next load.
  database_.SetAgeOverride("Calculated Age");
  box_->tree.LoadDatabase(database_);
  EXPECT_EQ(Picture("Calculated Age"), 5) << "the age override is no age-at-prevalence variable of its own";
  const TBitmap pictures(TFileFldListBox::kImageBitmap);
  // Eleven pictures side by side give indexes 0 to 10, which covers the highest one expected
  // above, 8.
  EXPECT_EQ(pictures.Width(), 11 * TFileFldListBox::kImageWidth);
}

TEST_F(FieldTreesTest, SelectionsByNumberOrNameAndAReloadKeepsAVariableOfTheSameCategoryNumber) {
  Open(1);
  box_->tree.LoadDatabase(database_);
  // The members are name, category number and group name. Here the number finds the group, and the
  // variable's name matches regardless of case.
  TFieldSelection wanted{"patient id", 1, ""};
  EXPECT_EQ(box_->tree.SelectField(&wanted), database_.GetFieldNumber("Patient ID", false, false));
  wanted = {"SEX", 0, "demographics"};
  EXPECT_EQ(box_->tree.SelectField(&wanted), database_.GetFieldNumber("Sex", false, false)) << "by the group's name";
  wanted = {"Sex", 3, ""};
  EXPECT_EQ(box_->tree.SelectField(&wanted), -1) << "not in that category";
  // Find passes a variable's own category number: one without a category is found where the tree shows it.
  Field("County").SetCategory(-1);
  box_->tree.LoadDatabase(database_);
  wanted = {"County", -1, ""};
  EXPECT_EQ(box_->tree.SelectField(&wanted), database_.GetFieldNumber("County", false, false));
  EXPECT_EQ(box_->tree.GetSelectedCategory(), 9999);
  EXPECT_EQ(box_->tree.SelectField(nullptr), -1);
  EXPECT_EQ(box_->tree.GetSelectedCategory(), -1) << "null clears the selection";

  // A reload matches the variable's name and category number, not the group's name: category 1 is
  // "Record Identification" in the first database and "Patient Identification" in the second.
  wanted = {"Patient ID", 1, ""};
  box_->tree.SelectField(&wanted);
  TObDatabase patients(catalogue_);
  ASSERT_TRUE(patients.Open(*catalogue_.GetSectionByID(2, kDatabaseList), 0));
  box_->tree.LoadDatabase(patients);
  TFieldSelection selected;
  EXPECT_EQ(box_->tree.GetSelectedField(selected), 0) << "Patient ID is category 1 there too";
  EXPECT_EQ(selected.groupName, "Patient Identification");
  EXPECT_EQ(selected.category, 1);

  // Loads the first database again, since "Sex" has to be selected before the switch can lose it.
  box_->tree.LoadDatabase(database_);
  wanted = {"Sex", 2, ""};
  ASSERT_GE(box_->tree.SelectField(&wanted), 0);
  box_->tree.LoadDatabase(patients);
  EXPECT_EQ(box_->tree.GetSelectedField(selected), -1) << "the patients have no Sex";

  // Never opened, so loading it must leave the patients' tree exactly as it was.
  TObDatabase closed(catalogue_);
  const std::vector<std::string> before = Shown();
  box_->tree.LoadDatabase(closed);
  EXPECT_EQ(Shown(), before) << "a closed database leaves the tree";
  patients.Close();
}

}  // namespace
}  // namespace shell_test
