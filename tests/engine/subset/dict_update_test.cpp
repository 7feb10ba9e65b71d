// The editing request of a user-defined variable, its built-in categories and the stored forms of merged
// variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/subset/dict_update.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "tests/engine/subset/subset_database.h"

namespace {

// Flattens a format into its name followed by one "value=label" entry per line, so that a single
// comparison covers the name, the number of lines and their order.
std::vector<std::string> Lines(const QmFormat& format) {
  std::vector<std::string> lines{format.GetName()};
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    lines.push_back(std::string(format.GetLine(i).GetValue()) + "=" + format.GetLine(i).GetLabel());
  }
  return lines;
}

TEST(MergedGroupingsTest, OneAndTwoLineGroupsAreStoredAndReadBack) {
  // The spaces around the names and statements and the final line breaks are there to be trimmed:
  // neither the stored labels nor the groupings read back have them.
  const std::vector<TMergedGrouping> groupings{
      {"Lung  ", " {Tumor.Site} = 'Lung'\r\n", " {main.Site} = 1\r\n"},
      {"Older women", " {Demographics.Sex} = 'Female'\r\nAND {Demographics.Age} = 50-120\r\n",
       " {main.Sex} = 2\r\nAND {main.Age} = 50-120\r\n"},
  };
  QmFormat format;
  QmFormat statements;
  // One grouping becomes a line in each of the two formats under the same number: the name and
  // entered statement in the first, the converted statement in the second. Line breaks inside a
  // statement are stored as "~", which also separates the name from the statement.
  StoreMergedGroupings(groupings, "Site and sex", format, statements);
  EXPECT_EQ(Lines(format),
            (std::vector<std::string>{"Site and sex", "1=Lung~{Tumor.Site} = 'Lung'",
                                      "2=Older women~{Demographics.Sex} = 'Female'~AND {Demographics.Age} = 50-120"}));
  EXPECT_EQ(Lines(statements), (std::vector<std::string>{"MergedVar~Site and sex", "1={main.Site} = 1",
                                                         "2={main.Sex} = 2~AND {main.Age} = 50-120"}));

  // Reading splits each label at its first "~" into name and statement, turns the later ones back
  // into line breaks, and takes the converted text from the second format.
  const std::vector<TMergedGrouping> read = ReadMergedGroupings(format, &statements);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_STREQ(read[0].name, "Lung");
  EXPECT_STREQ(read[0].entered, "{Tumor.Site} = 'Lung'");
  EXPECT_STREQ(read[0].converted, "{main.Site} = 1");
  EXPECT_STREQ(read[1].entered, "{Demographics.Sex} = 'Female'\r\nAND {Demographics.Age} = 50-120");
  EXPECT_STREQ(read[1].converted, "{main.Sex} = 2\r\nAND {main.Age} = 50-120");

  QmFormat plain;
  // A label without "~" holds no statement, so it yields no grouping; the second format may be
  // null.
  plain.AddLine("1", "No statement here");
  EXPECT_TRUE(ReadMergedGroupings(plain, nullptr).empty());
}

TEST(DictUpdateTest, RequestsBecomeTheDatabaseDefinitions) {
  QmFormat format;
  format.AddLine("000-014", "Children");
  QmFormat baseFormat;
  // This one line lets the last count below tell whether a definition carries a merged format.
  baseFormat.AddLine("1", "{main.Age} = 0-14");
  struct Case {
    uint32_t kind;
    uint32_t categoryCode;
    // Only the user-defined category passes on the category name of the request. The SIR category
    // hands the same text over as eventText instead, and the other rows drop it.
    const char* categoryName;
    const char* eventText;
    int32_t specialKind;
    bool mergedFormat;
  };
  const Case cases[] = {
      {DictUpdateStruct::kGrouped, kUserDefinedCategory, "My groups", "", UserVarStruct::kNoSpecialKind, false},
      {DictUpdateStruct::kMerged, kMergedCategory, "", "", UserVarStruct::kNoSpecialKind, true},
      {DictUpdateStruct::kGrouped, kSirCategory, "", "My groups", UserVarStruct::kMpSirEvent, false},
      {DictUpdateStruct::kGrouped, kSurvivalCategory, "", "", UserVarStruct::kCauseOfDeath, false},
      {DictUpdateStruct::kAgeAtPrevalence, kAgeAtPrevalenceCategory, "", "", UserVarStruct::kAgeAtPrevalence, false},
  };
  for (const Case& c : cases) {
    // Two rows share neither their category code nor their outcome, so the code is enough to name
    // the failing row.
    SCOPED_TRACE(c.categoryCode);
    DictUpdateStruct request(format, baseFormat);
    request.Action = DictUpdateStruct::kModify;
    request.Name = "Age (children)";
    request.BaseName = "Age";
    request.Description = "Children";
    request.Category = "My groups";
    request.Kind = c.kind;
    request.CategoryCode = c.categoryCode;
    request.AddOther = 1;
    request.SaveToDictionary = 1;
    const UserVarStruct definition = ToUserVarStruct(request);
    EXPECT_EQ(definition.action, UserVarStruct::kReplace);
    EXPECT_STREQ(definition.name, "Age (children)");
    EXPECT_STREQ(definition.baseName, "Age");
    EXPECT_STREQ(definition.description, "Children");
    EXPECT_STREQ(definition.categoryName, c.categoryName);
    EXPECT_STREQ(definition.eventText, c.eventText);
    // The kind goes over with its number unchanged, so the constants of the two structures must
    // keep matching values; only the signedness differs.
    EXPECT_EQ(definition.variableKind, static_cast<int32_t>(c.kind));
    EXPECT_EQ(definition.specialKind, c.specialKind);
    EXPECT_EQ(definition.format.GetNumLines(), 1);
    EXPECT_EQ(definition.mergedFormat.GetNumLines(), c.mergedFormat ? 1 : 0);
    EXPECT_TRUE(definition.addOther);
    EXPECT_TRUE(definition.saveToFile);
  }
}

class BuiltInCategoriesTest : public subset_test::SubsetFixture {};

TEST_F(BuiltInCategoriesTest, CountBackFromTheLastBuiltInCategory) {
  ASSERT_TRUE(OpenDatabase(0));
  // Indexed by category code, so the names must follow the numeric order of the codes. A new code
  // below kSystemSuppliedCategory needs its name here at the same place, or every later name is
  // compared with the wrong category.
  const char* names[] = {"Calculated", "Age at Prevalence Date", "MP SIR-Specific",        "Survival-Specific",
                         "Merged",     "User-Defined",           "Merged System-Supplied", "System-Supplied"};
  for (uint32_t code = kCalculatedCategory; code <= kSystemSuppliedCategory; ++code) {
    // The number returned counts from 1, while GetCategoryName takes an index from 0, hence the
    // subtraction in the check.
    const uint16_t number = BuiltInCategoryNumber(database_, static_cast<TBuiltInCategory>(code));
    EXPECT_STREQ(database_.GetCategoryName(static_cast<uint16_t>(number - 1)), names[code]);
  }
}

}  // namespace
