// The user's format file and the variables it defines: loading (which never changes the file), adding, replacing,
// deleting and unsaving with the file's content checked after each, user categories, the naming rules, and the
// calculated variables.
#include <gtest/gtest.h>

#include <string>

#include "engine/catalog/dictionary_file_lock.h"
#include "engine/catalog/headless_database_services.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_io.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/support/qm_test_support.h"

namespace {

using database_test::DatabaseFixture;

// Age Young, Site Merge and VS Good can be loaded. The other four each break one rule: Latency is
// a reserved name, Bad.Name holds a period, VS Bad groups a value its field lacks, and On
// Regrouping builds on a variable that is itself a regrouping. Only Age Young has a line under
// Categories, so Site Merge shows the default category of merged variables.
constexpr const char* kUserFormats =
    "[Format=Age Young]\n0-1=Young\n2-4=Older\n"
    "[Format=Latency]\n0=Short\n"
    "[Format=Bad.Name]\n1=One\n"
    "[Format=Site Merge]\n1=Lungs~{Tumor.Site} = 'Lung'\n2=Rest~{Tumor.Site} = 'Breast'\n"
    "[Format=VS Bad]\n1=Alive\n2=Other\n"
    "[Format=VS Good]\n1=Alive\n4=Dead\n"
    "[Format=On Regrouping]\n1=Young\n"
    "[MergedVar=Site Merge]\n1={main.Site}=1\n2={main.Site}=2\n"
    "[Field Links]\nAge Young=Age\nLatency=Age\nBad.Name=Age\nSite Merge=Site~\nVS Bad=Vital Status\n"
    "VS Good=Vital Status\nOn Regrouping=Age Groups\n"
    "[Categories]\nAge Young=Mine\n"
    "[Add Other]\nSite Merge=true\n";

// Tests change variables through database_ and then look in two places: the fields in memory, by
// Extra, Flags and CategoryOf, and the file on disk, by FileValue and FileHasSection. Keys set
// with SetDatabaseKey must be in place before OpenDatabase, which acts on them.
class UserVariablesTest : public DatabaseFixture {
 protected:
  UserVariablesTest() { SetDatabaseUI(&ui_); }
  ~UserVariablesTest() override { SetDatabaseUI(nullptr); }

  // Gives null for a variable that does not exist. Flags and CategoryOf use the result unchecked,
  // so a test may call them only for variables known to be there.
  QmField* Extra(const char* name) { return database_.GetFieldByName(name, true, false); }
  uint32_t Flags(const char* name) { return Extra(name)->GetFlags(false); }
  std::string CategoryOf(const char* name) {
    // A field counts its category from 1 while the name lookup counts from 0. A category of 0
    // would wrap to 65535 in the cast, so the field must have one.
    return database_.GetCategoryName(static_cast<uint16_t>(Extra(name)->GetCategory() - 1));
  }
  // The user's file as an ini document.
  std::string FileValue(const char* section, const char* key) {
    // The file is opened anew on each call, so the answer comes from the disk and not from what
    // database_ remembers. A missing section and a missing key both give "(none)".
    QmIniFile file(UserFile().c_str(), true, false, kCatalogIniOpenMode);
    const int32_t index = file.GetSectionIndex(section, 0, false);
    return index < 0 ? "(none)" : file.GetSection(index)->GetString(key, "(none)");
  }
  bool FileHasSection(const char* section) {
    QmIniFile file(UserFile().c_str(), true, false, kCatalogIniOpenMode);
    const int32_t index = file.GetSectionIndex(section, 0, false);
    // A section whose heading is left without lines counts as absent, so a delete may leave the
    // bare heading behind.
    return index >= 0 && file.GetSection(index)->GetNumLines() > 0;
  }
  // Numbers the labels from 0 without regard to the base field's own values: {"Men", "Women"}
  // becomes 0=Men and 1=Women. This is why later checks look for the second label under the key
  // "1".
  static UserVarStruct Regrouping(const char* name, const char* base, std::initializer_list<const char*> lines) {
    UserVarStruct definition;
    definition.name = name;
    definition.baseName = base;
    definition.format.SetName(name);
    int value = 0;
    for (const char* label : lines) {
      definition.format.AddLine(std::to_string(value++).c_str(), label);
    }
    // This only asks for saving. When the user's file is not writable, the same definition still
    // makes a variable, but in memory alone.
    definition.saveToFile = true;
    return definition;
  }

  // Keeps each box in shown instead of putting it on a screen, so a test can check the text or
  // that no box came up.
  THeadlessDatabaseUI ui_;
};

TEST_F(UserVariablesTest, LoadingMakesVariablesAndNeverChangesTheFile) {
  io_test::WriteAll(UserFile(), kUserFormats);
  // Both files are read before the database is opened, since opening is the step that must not
  // rewrite them.
  const std::string before = io_test::ReadAll(UserFile());
  const std::string systemBefore = io_test::ReadAll(Data("sysvars.fmt"));
  ASSERT_TRUE(OpenDatabase(2));
  EXPECT_EQ(io_test::ReadAll(UserFile()), before);
  EXPECT_EQ(io_test::ReadAll(Data("sysvars.fmt")), systemBefore);

  // Only the two names that break the naming rules are listed here, in the order of the file. VS
  // Bad and On Regrouping get no field either, but for their contents, and are not among these
  // names.
  ASSERT_EQ(database_.GetSkippedVariables().size(), 2u);
  EXPECT_EQ(database_.GetSkippedVariables()[0], "Latency");
  EXPECT_EQ(database_.GetSkippedVariables()[1], "Bad.Name");
  EXPECT_EQ(database_.GetFormat("Latency"), nullptr);
  EXPECT_EQ(Extra("Latency"), nullptr);

  ASSERT_NE(Extra("Age Young"), nullptr);
  // The mask takes in hidden and merged as well, so the equality also proves that those two flags
  // are off.
  EXPECT_EQ(Flags("Age Young") & (kFieldUserDefined | kFieldHidden | kFieldMerged), kFieldUserDefined);
  EXPECT_EQ(CategoryOf("Age Young"), "Mine");
  EXPECT_EQ(Extra("Age Young")->GetMappedFieldName(), "Age");

  ASSERT_NE(Extra("Site Merge"), nullptr);
  EXPECT_EQ(Flags("Site Merge") & (kFieldMerged | kFieldAddOther), kFieldMerged | kFieldAddOther);
  EXPECT_EQ(CategoryOf("Site Merge"), "Merged");
  const std::shared_ptr<QmFormat> statements = database_.GetMergedFormat("Site Merge");
  ASSERT_NE(statements, nullptr);
  EXPECT_STREQ(statements->GetLine(1).GetLabel(), "{main.Site}=2");

  EXPECT_EQ(Extra("VS Bad"), nullptr) << "2 is no value of the linked field Vital Status";
  EXPECT_NE(Extra("VS Good"), nullptr);
  EXPECT_EQ(Extra("On Regrouping"), nullptr) << "its base is itself a user variable";
  // Age Groups is not defined in kUserFormats, so the category shows that it came from the
  // system-supplied dictionary.
  EXPECT_EQ(CategoryOf("Age Groups"), "System-Supplied");
}

TEST_F(UserVariablesTest, AMissingSystemFileIsNotMadeInTheDataLocation) {
  // The name of the system dictionary is pointed at a file that does not exist. Opening must still
  // succeed, and must not create that file as it does the user's own.
  SetDatabaseKey("StdFormat", "missing.fmt");
  ASSERT_TRUE(OpenDatabase(0));
  EXPECT_FALSE(std::filesystem::exists(Data("missing.fmt")));
  // The missing system dictionary still takes its place in the count, so the user's remains the
  // third.
  EXPECT_EQ(database_.GetNumDictionaries(), 3) << "data file, system-supplied, user's";
  EXPECT_TRUE(std::filesystem::exists(UserFile())) << "the user's own file is made";
  // Proves that the user's file can still be written although the system dictionary was not found.
  EXPECT_TRUE(database_.AddUserVariable(Regrouping("Saved", "Sex", {"Men", "Women"})));
  EXPECT_EQ(FileValue("Field Links", "Saved"), "Sex");
}

TEST_F(UserVariablesTest, AddReplaceDeleteAndUnsaveKeepTheFileInStep) {
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_TRUE(database_.IsUserFileWritable());
  UserVarStruct definition = Regrouping("Sex Group", "Sex", {"Men", "Women"});
  definition.description = "Grouped sexes";
  definition.categoryName = "Mine";
  definition.addOther = true;
  // The action is left at its default, which adds. The null argument stands where a dialog would
  // be given, so the update has to work without one.
  ASSERT_TRUE(database_.UpdateUserVariable(nullptr, definition));
  EXPECT_EQ(FileValue("Field Links", "Sex Group"), "Sex");
  EXPECT_EQ(FileValue("Variable Descriptions", "Sex Group"), "Grouped sexes");
  EXPECT_EQ(FileValue("Categories", "Sex Group"), "Mine");
  EXPECT_EQ(FileValue("Add Other", "Sex Group"), "true");
  EXPECT_EQ(FileValue("Format=Sex Group", "1"), "Women");
  EXPECT_EQ(Flags("Sex Group") & (kFieldUserDefined | kFieldAddOther), kFieldUserDefined | kFieldAddOther);
  EXPECT_EQ(database_.GetVariableText("Sex Group", false, true), "Grouped sexes");

  definition.action = UserVarStruct::kReplace;
  // A fresh format is needed because AddLine would put the new grouping after the two old ones.
  // The fresh one has no name, so the name is set again.
  definition.format = QmFormat();
  definition.format.SetName("Sex Group");
  definition.format.AddLine("1-2", "Both");
  definition.addOther = false;
  ASSERT_TRUE(database_.UpdateUserVariable(nullptr, definition));
  EXPECT_EQ(FileValue("Format=Sex Group", "1-2"), "Both");
  // Replacing has to drop the old section's lines and not just add the new one: key "1" is gone
  // and "1-2" stands alone.
  EXPECT_EQ(FileValue("Format=Sex Group", "1"), "(none)");
  // A flag turned off is stored as no line at all, not as "false".
  EXPECT_EQ(FileValue("Add Other", "Sex Group"), "(none)");
  EXPECT_EQ(database_.GetFormat("Sex Group")->GetNumLines(), 1);

  // A merged variable of one field links it with a trailing "~" and keeps its statements.
  UserVarStruct merged;
  merged.name = "Lung Or Not";
  merged.variableKind = UserVarStruct::kMergedKind;
  merged.format.SetName("Lung Or Not");
  // The label comes before the first tilde and the selection statement after it. A further tilde
  // continues the statement, as in the next line's "OR" part.
  merged.format.AddLine("1", "Lung~{Tumor.Site} = 'Lung'");
  merged.format.AddLine("2", "Rest~{Tumor.Site} = 'Breast'~OR {Tumor.Site} = 'Colon'");
  merged.mergedFormat.SetName("MergedVar~Lung Or Not");
  merged.mergedFormat.AddLine("1", "{main.Site}=1");
  merged.mergedFormat.AddLine("2", "{main.Site}=2-3");
  merged.saveToFile = true;
  ASSERT_TRUE(database_.AddUserVariable(merged));
  // No base name was set, so the link is derived from the statements: {main.Site} in both lines
  // gives the one field Site.
  EXPECT_EQ(FileValue("Field Links", "Lung Or Not"), "Site~");
  // The format's name "MergedVar~Lung Or Not" becomes the section "MergedVar=Lung Or Not" in the
  // file.
  EXPECT_EQ(FileValue("MergedVar=Lung Or Not", "2"), "{main.Site}=2-3");
  EXPECT_EQ(Extra("Lung Or Not")->GetMappedFieldName(), "Site");
  EXPECT_EQ(CategoryOf("Lung Or Not"), "Merged");

  // Unsaving keeps the variable in memory and takes it out of the file.
  merged.action = UserVarStruct::kDelete;
  EXPECT_TRUE(database_.UnsaveUserVariable(merged));
  EXPECT_NE(Extra("Lung Or Not"), nullptr);
  // The user-defined flag goes with being saved in the file, so it is cleared while the field
  // itself stays.
  EXPECT_EQ(Flags("Lung Or Not") & kFieldUserDefined, 0u);
  EXPECT_FALSE(FileHasSection("Format=Lung Or Not"));
  EXPECT_FALSE(FileHasSection("MergedVar=Lung Or Not"));
  EXPECT_EQ(FileValue("Field Links", "Lung Or Not"), "(none)");

  // Unlike unsaving, a delete takes the variable out of memory too. Its lines in the shared
  // sections must go along with its own format section, or a later load would find a link without
  // groupings.
  definition.action = UserVarStruct::kDelete;
  ASSERT_TRUE(database_.UpdateUserVariable(nullptr, definition));
  EXPECT_EQ(Extra("Sex Group"), nullptr);
  EXPECT_FALSE(FileHasSection("Format=Sex Group"));
  for (const char* section : {"Field Links", "Categories", "Variable Descriptions"}) {
    EXPECT_EQ(FileValue(section, "Sex Group"), "(none)") << section;
  }
  // None of the updates so far may have shown a box, since all of them succeeded.
  EXPECT_TRUE(ui_.shown.empty());

  // Reopened, the file gives back only what it still holds.
  ASSERT_TRUE(database_.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
  EXPECT_EQ(Extra("Sex Group"), nullptr);
  EXPECT_EQ(Extra("Lung Or Not"), nullptr);
}

TEST_F(UserVariablesTest, AFailedWriteIsReportedAndLeavesMemoryAsItWas) {
  ASSERT_TRUE(OpenDatabase(0));
  ASSERT_TRUE(database_.AddUserVariable(Regrouping("Kept", "Sex", {"Men", "Women"})));
  std::filesystem::remove(UserFile());
  // A folder under the file's name makes the write fail whatever rights the account running the
  // test has, which changing permissions would not ensure.
  std::filesystem::create_directory(UserFile());
  UserVarStruct definition = Regrouping("Kept", "Sex", {"Men", "Women"});
  definition.action = UserVarStruct::kDelete;
  EXPECT_FALSE(database_.UpdateUserVariable(nullptr, definition));
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].caption, "Create Dictionary Variable");
  EXPECT_EQ(ui_.shown[0].icon, TBoxIcon::kStop);
  EXPECT_EQ(ui_.shown[0].text,
            "ERROR:\n\nCould not update the variable 'Kept' in the dictionary.\n\nAnother user may be writing to the "
            "same dictionary or you may not have write access.");
  // The delete must not touch memory unless the file was written. Otherwise the variable would
  // vanish from the dialog and come back at the next opening.
  EXPECT_NE(Extra("Kept"), nullptr);
}

TEST_F(UserVariablesTest, ANewUserCategoryMovesTheLaterOnes) {
  ASSERT_TRUE(OpenDatabase(0));
  UserVarStruct zeta = Regrouping("Z Var", "Sex", {"Men", "Women"});
  zeta.categoryName = "Zeta";
  ASSERT_TRUE(database_.AddUserVariable(zeta));
  // With false the user's categories are left out, so the number is the same whether or not Zeta
  // exists. User categories are numbered from base + 1.
  const uint16_t base = database_.GetNumCategories(false);
  EXPECT_EQ(Extra("Z Var")->GetCategory(), base + 1);
  UserVarStruct alpha = Regrouping("A Var", "Age", {"Young", "Old"});
  alpha.categoryName = "Alpha";
  ASSERT_TRUE(database_.AddUserVariable(alpha));
  // Categories are kept in alphabetical order, so Alpha takes Zeta's number and Zeta moves to base
  // + 2. Every field stores its category as a number, so those in the later categories must be
  // renumbered, or Z Var would now show as Alpha.
  EXPECT_EQ(Extra("A Var")->GetCategory(), base + 1);
  EXPECT_EQ(Extra("Z Var")->GetCategory(), base + 2);
  EXPECT_EQ(CategoryOf("Z Var"), "Zeta");
  EXPECT_EQ(database_.GetNumCategories(true), base + 2);

  // A category change alone, with a dialog whose session uses the variable.
  struct Dialog : TVELLDialogInterface {
    TWindow* GetWindow() override { return nullptr; }
    TSession& GetSession() override { return session; }
    void SetPagesModified() override { ++modified; }
    TSession session;
    int modified = 0;
  } dialog;
  TSessionVar used("Sex");
  // The session variable is built on Sex but named Z Var, and it is the name that ties it to the
  // changed variable.
  used.SetName("Z Var");
  dialog.session.AddVariable(used);
  UserVarStruct change;
  change.name = "Z Var";
  change.categoryName = "";
  EXPECT_TRUE(database_.SetUserCategory(&dialog, change));
  EXPECT_EQ(CategoryOf("Z Var"), "User-Defined");
  // One notice is expected, because the dialog's session uses the variable whose category changed.
  EXPECT_EQ(dialog.modified, 1);
}

// The category dialog's OK: the list replaced whole (variables keep their categories by name, those of a removed
// one return to the default), then the "Categories" lines of saved variables written under the file's lock.
TEST_F(UserVariablesTest, ReplacingTheUserCategoriesKeepsEachVariablesCategoryByName) {
  io_test::WriteAll(UserFile(), kUserFormats);
  ASSERT_TRUE(OpenDatabase(0));
  // Alpha and Middle are missing from the list given below, so A Var and M Var lose their
  // category, while Z Var keeps Zeta.
  for (const auto& [name, category] : {std::pair{"M Var", "Middle"}, {"Z Var", "Zeta"}, {"A Var", "Alpha"}}) {
    UserVarStruct definition = Regrouping(name, "Sex", {"Men", "Women"});
    definition.categoryName = category;
    ASSERT_TRUE(database_.AddUserVariable(definition));
  }
  const uint16_t base = database_.GetNumCategories(false);
  // The list comes unsorted and with Beta twice. It is stored sorted and without the duplicate:
  // Beta is base + 1, Mine base + 2 and Zeta base + 3, which makes three categories.
  database_.ReplaceUserCategories({QmString("Zeta"), QmString("Beta"), QmString("Mine"), QmString("Beta")});
  EXPECT_EQ(database_.GetNumCategories(true), base + 3);
  // Numbers below base belong to the built-in categories: User-Defined is base - 5 and Merged is
  // base - 4, so neither moves when the user's list changes.
  const struct {
    const char* name;
    const char* category;
    int number;
  } cases[] = {
      {"A Var", "User-Defined", base - 5}, {"M Var", "User-Defined", base - 5}, {"Z Var", "Zeta", base + 3},
      {"Age Young", "Mine", base + 2},     {"Site Merge", "Merged", base - 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CategoryOf(c.name), c.category) << c.name;
    EXPECT_EQ(Extra(c.name)->GetCategory(), c.number) << c.name;
  }

  // Each pair gives a variable and its category, and a pair without a category takes the line out.
  // Memory and file are separate steps here: A Var is already User-Defined in memory, yet its line
  // still says Alpha because no pair names it.
  database_.WriteVariableCategories({{QmString("Z Var"), QmString("Beta")}, {QmString("Age Young"), QmString()}});
  EXPECT_EQ(FileValue("Categories", "Z Var"), "Beta");
  EXPECT_EQ(FileValue("Categories", "Age Young"), "(none)");
  EXPECT_EQ(FileValue("Categories", "A Var"), "Alpha") << "lines not given stay";
  EXPECT_EQ(FileValue("Field Links", "Z Var"), "Sex");

  const std::string before = io_test::ReadAll(UserFile());
  // With the file gone, any write would have to create it again, so its absence afterwards shows
  // that the empty list wrote nothing.
  std::filesystem::remove(UserFile());
  database_.WriteVariableCategories({});
  EXPECT_FALSE(std::filesystem::exists(UserFile())) << "nothing to write leaves the file alone";
  io_test::WriteAll(UserFile(), before);
}

TEST_F(UserVariablesTest, VariableNamesAndTheirMessages) {
  ASSERT_TRUE(OpenDatabase(0));
  struct Case {
    std::string name;
    bool existing;
    const char* alert;
  };
  const std::string illegal =
      "ALERT:\n\nIllegal character in variable name.  Single quotes, tildes, equal signs, square brackets and periods "
      "are not allowed.";
  // The second case has 42 characters and a period, and it is the length that is reported, so
  // length is checked before characters. A name of exactly 41 characters passes. Reserved names
  // are matched without regard to case, as "latency" shows.
  const Case cases[] = {
      {"", false, "ALERT:\n\nNo variable name has been specified."},
      {std::string(41, 'x') + ".", false, "ALERT:\n\nVariable name is too long.  The limit is 41 characters."},
      {"A twenty char.name x", false, illegal.c_str()},
      {"latency", false, "ALERT:\n\nlatency\nis a name reserved for a system-generated variable."},
      {"summary interval", false, "ALERT:\n\nsummary interval\nis a name reserved for a system-generated variable."},
      {"Sex", true, "ALERT:\n\nA variable with the name\n\n\tSex\n\nalready exists in the database."},
      {"Sex", false, ""},
      {std::string(41, 'y'), true, ""},
  };
  for (const Case& c : cases) {
    QmString alert;
    // The return value and the message must agree: true goes with no message and false with one.
    EXPECT_EQ(database_.ValidateVariableName(c.name.c_str(), alert, c.existing), c.alert[0] == '\0') << c.name;
    EXPECT_EQ(alert, c.alert) << c.name;
  }
}

TEST_F(UserVariablesTest, AUserFormatNameWithAFolderIsRefused) {
  // A name that leads out of its folder must be refused when the database is opened, before any
  // file is made at that place.
  SetDatabaseKey("UserFormat", "../escaped.fmt");
  ASSERT_TRUE(OpenDatabase(0));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("escaped.fmt")));
  EXPECT_FALSE(database_.IsUserFileWritable());
  // Adding still succeeds without a writable file. The variable then lives in memory only and
  // lacks the user-defined flag, although the definition asked for saving.
  EXPECT_TRUE(database_.AddUserVariable(Regrouping("Memory Only", "Sex", {"Men", "Women"})));
  EXPECT_NE(Extra("Memory Only"), nullptr);
  EXPECT_EQ(Flags("Memory Only") & kFieldUserDefined, 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("escaped.fmt")));
  // A dictionary that cannot be updated must make the opening of the ratebase fail with its own
  // message.
  EXPECT_FALSE(database_.OpenRatebase(nullptr, Data("rates.vlm").c_str(), dir_.Path("escaped.fmt").c_str(), 1));
  EXPECT_EQ(ui_.shown.back().text, "ERROR:\n\n Unable to update ratebase dictionary.");
}

TEST_F(UserVariablesTest, TheDictionaryLockIsHeldFromReadToWrite) {
  io_test::WriteAll(UserFile(), "");
  {
    const TDictionaryFileLock lock(UserFile().c_str());
    // The lock is taken on a separate file beside the dictionary, with ".lock" added to the name,
    // and this second handle plays the other writer.
    QmIO other((UserFile() + ".lock").c_str(), QM_IO_READ | QM_IO_WRITE);
    EXPECT_FALSE(other.TryLock(QM_WRITE_LOCK, 0, 0));
  }
  QmIO other((UserFile() + ".lock").c_str(), QM_IO_READ | QM_IO_WRITE);
  EXPECT_TRUE(other.TryLock(QM_WRITE_LOCK, 0, 0));
}

TEST_F(UserVariablesTest, TwoDialogsKeepEachOthersDefinitions) {
  ASSERT_TRUE(OpenDatabase(0));
  TObDatabase other(catalogue_);
  // Both databases read the user's file before either one writes, so neither has the other's
  // variables in memory.
  ASSERT_TRUE(other.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
  ASSERT_TRUE(database_.AddUserVariable(Regrouping("First Dialog", "Sex", {"Men", "Women"})));
  ASSERT_TRUE(other.AddUserVariable(Regrouping("Second Dialog", "Age", {"Young", "Old"})));
  // This is the step that could lose data: database_ has never loaded Second Dialog, so writing
  // the file from its own memory would drop it. The write has to start from the file's current
  // content.
  ASSERT_TRUE(database_.AddUserVariable(Regrouping("Third", "Sex", {"Men", "Women"})));
  EXPECT_EQ(FileValue("Field Links", "Second Dialog"), "Age") << "written by the other dialog after the first read";
  EXPECT_EQ(FileValue("Format=Second Dialog", "1"), "Old");
  // The definition has no groupings; the delete goes by the name. It must leave First Dialog and
  // Third in the file, though other did not add them.
  ASSERT_TRUE(other.DeleteUserVariable(Regrouping("Second Dialog", "Age", {})));
  EXPECT_EQ(FileValue("Field Links", "First Dialog"), "Sex");
  EXPECT_EQ(FileValue("Field Links", "Third"), "Sex");
  EXPECT_EQ(FileValue("Field Links", "Second Dialog"), "(none)");
}

TEST_F(UserVariablesTest, CalculatedVariables) {
  // The text after the tilde gives the ages, so "0-2" makes the three lines checked below, one for
  // each of 0, 1 and 2.
  SetDatabaseKey("AgeSelectVar", "Age~0-2");
  ASSERT_TRUE(OpenDatabase(0));
  const uint16_t base = database_.GetNumCategories(false);
  QmField* age = database_.AddAgeAtPrevalenceVariable();
  ASSERT_NE(age, nullptr);
  // Adding the variable also makes it the age variable of the database, which other code reads
  // through the override.
  EXPECT_EQ(database_.GetAgeOverride(), "Age at Prevalence Date (Calculated)");
  EXPECT_EQ(age->GetCategory(), base - 1);
  // The mask includes the hidden flag to show that this variable is visible, in contrast to the
  // ratebase fields below.
  EXPECT_EQ(age->GetFlags(false) & (kFieldCalculated | kFieldCalculatedAge | kFieldHidden),
            kFieldCalculated | kFieldCalculatedAge);
  const std::shared_ptr<QmFormat> format = database_.GetFormat("Age at Prevalence Date (Calculated)");
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->GetNumLines(), 3);
  EXPECT_STREQ(format->GetLine(2).GetLabel(), "Age 2 at prev date");

  database_.AddRatebaseFields();
  for (const char* name : {"Selected Events", "Latency", "Attained Age", "Attained Calendar Year", "Event Number",
                           "Reason for Exit", "Total Number of Events"}) {
    ASSERT_NE(Extra(name), nullptr) << name;
    EXPECT_EQ(Flags(name) & (kFieldCalculated | kFieldHidden), kFieldCalculated | kFieldHidden) << name;
    // The ratebase fields share the last built-in category, one after that of the calculated age.
    EXPECT_EQ(Extra(name)->GetCategory(), base) << name;
    EXPECT_TRUE(database_.IsCalculatedVar(name)) << name;
  }
  // The name has a blank at the end, so the lookup must compare whole names and not just their
  // beginnings.
  EXPECT_FALSE(database_.IsCalculatedVar("Age at Prevalence Date (Calculated) "));
}

TEST_F(UserVariablesTest, FormatValuesAreComparedByRanges) {
  ASSERT_TRUE(OpenDatabase(0));
  QmFormat wide;
  wide.AddLine("0-2000000000", "Everything");
  // The range has to be checked against the ranges of the Age format. Trying its two billion
  // values one by one would take far too long, and 5 is already missing.
  EXPECT_FALSE(database_.VerifyUserFormat(&wide, "Age"));
  QmFormat fitting;
  fitting.AddLine("0-4", "Known");
  // One line may list separate values. Age has 253 and 255 but not 254, so "253,255" fits where
  // "253-255" would not.
  fitting.AddLine("253,255", "Unknown");
  EXPECT_TRUE(database_.VerifyUserFormat(&fitting, "Age"));
  // An unknown field and a null format are answered with false, so callers need not test for them
  // first.
  EXPECT_FALSE(database_.VerifyUserFormat(&fitting, "Nothing"));
  EXPECT_FALSE(database_.VerifyUserFormat(nullptr, "Age"));
  EXPECT_TRUE(database_.FormatHasValue(*database_.GetFormat("Age"), 253));
  EXPECT_FALSE(database_.FormatHasValue(*database_.GetFormat("Age"), 254));
}

}  // namespace
