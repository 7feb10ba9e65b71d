// The display texts of case-listing columns, from a table written by TCaseListTable.
#include "engine/calc/case_list_var.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_table.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "tests/engine/support/calc_fixture.h"

namespace {

// Builds a session variable of the given origin whose formats are added in list order, so a
// format's place in the list, counted from 0, is the index a column later reports for it.
TSessionVar Variable(const char* name, int32_t origin,
                     const std::vector<std::pair<const char*, const char*>>& formats) {
  TSessionVar variable(name, TSessionVar::kColumn, 999, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const auto& [label, value] : formats) {
    variable.AddFormat(label, value, nullptr);
  }
  return variable;
}

class CaseListVarTest : public calc_test::CalcFixture {
 protected:
  // A table of three columns: a merged variable's group, a code and a count shown through its number filter; one
  // record per row of values.
  void Write(const std::vector<std::vector<double>>& rows) {
    const std::string path = dir_.Path("listing.vlm");
    {
      // The inner block ends the table's life before its file is opened for reading, so the header
      // is read from a file the writer no longer holds.
      TCaseListTable table(path.c_str());
      table.AddField(Variable("Group", TSessionVar::kMerged, {}), false, false, false);
      // A variable with formats: its column is looked up in labels.
      table.AddField(Variable("Code", TSessionVar::kBase, {{"x", "1"}}), false, false, false);
      table.AddField("Count", 0, 0, false);
      // The ASSERT macros return without a value when they fail, which is why this helper is void.
      ASSERT_TRUE(table.CreateTableFile("", static_cast<uint32_t>(rows.size()), false, &session_));
      table.OpenForWriting();
      for (const std::vector<double>& row : rows) {
        // Fields are numbered in the order they were added: 0 is Group, 1 is Code and 2 is Count.
        // The tests pass the same numbers to Text and FieldGetInfo.
        for (int16_t f = 0; f < 3; ++f) {
          table.PutField(f, row[static_cast<size_t>(f)], false);
        }
        table.WriteRecord(false, false);
      }
      table.CloseForWriting();
    }
    TSession session;
    // The opened listing stays in the fixture's file_, from which Text takes both fields and
    // records.
    ASSERT_EQ(ReadCaseListMatrixHeader(path.c_str(), session, file_), kCaseListOpened);
  }
  // The text of column f in record r, the column shown for the variable and its base variable.
  std::string Text(int32_t r, int32_t f, const TSessionVar& variable, const TSessionVar& base, uint32_t flags = 0) {
    // The flags go on a copy of the field, so one call's flags do not carry over to the next call
    // on the same column. The cast to a reference throws if the field is not a CBFField.
    auto field = std::make_unique<CBFField>(dynamic_cast<const CBFField&>(file_.FieldGetInfo(f)));
    field->SetFlags(field->GetFlags(true) | flags, true);
    TCaseListVar column;
    column.Setup(*field, &variable, &base, false);
    file_.GotoRecord(r);
    QmString text;
    return column.GetValueText(*file_.GetCurrentRecord(), text);
  }

  CBFFile file_;
};

TEST_F(CaseListVarTest, AMergedColumnShowsItsGroupsOtherAndMissing) {
  Write({{1, 0, 0}, {3, 0, 0}, {TCaseListTable::kMissingCode, 0, 0}});
  // The part of a label from the tilde on is not shown: code 1 has the label "Late~x" and reads
  // "Late". Code 3 matches no format value and is shown as other, and the missing code as a dot.
  const TSessionVar merged =
      Variable("Group", TSessionVar::kMerged, {{"Early~{main.Stage} = 1", "0"}, {"Late~x", "1"}, {"Other", "2"}});
  EXPECT_EQ(Text(1, 0, merged, merged), "Late");
  EXPECT_EQ(Text(2, 0, merged, merged), "[OTHER]");
  EXPECT_EQ(Text(3, 0, merged, merged), ".");
}

TEST_F(CaseListVarTest, ARegroupedVariableFallsBackOnItsBaseVariablesLabels) {
  Write({{0, 1, 0}, {0, 2, 0}, {0, 7, 0}, {0, 12, 0}});
  // The first label's pattern has three digits, so the unlabelled code 7 becomes "007". The
  // leading blanks of "  One" are dropped in the text shown.
  const TSessionVar base =
      Variable("Code", TSessionVar::kBase, {{"* 000-999", "0-999"}, {"  One", "1"}, {"Two", "2"}, {"Twelve", "12"}});
  // Code 1 is found in these formats and takes their label; code 2 is in neither of them, so the
  // base variable's "Two" is used.
  const TSessionVar user = Variable("Coded", TSessionVar::kUser, {{"One, regrouped", "1"}, {"Ranges", "3-5"}});
  EXPECT_EQ(Text(1, 1, user, base), "One, regrouped");
  EXPECT_EQ(Text(2, 1, user, base), "Two");
  EXPECT_EQ(Text(1, 1, user, base, TCaseListVar::kBaseLabelsFlag), "One");
  // Unlabelled codes are padded to the width of the first label's pattern.
  EXPECT_EQ(Text(3, 1, base, base), "007");
  EXPECT_EQ(Text(4, 1, base, base), "Twelve");
  // With this flag code 12 shows neither its label "Twelve" nor the padding to three digits.
  EXPECT_EQ(Text(4, 1, base, base, TCaseListVar::kPlainNumberFlag), "12");
}

TEST_F(CaseListVarTest, DisplayBitsSetLaterChangeTheTextAsTheFieldsFlagsWould) {
  Write({{0, 1, 0}, {0, 12, 0}});
  const TSessionVar base = Variable("Code", TSessionVar::kBase, {{"One", "1"}, {"Twelve", "12"}});
  const TSessionVar user = Variable("Coded", TSessionVar::kUser, {{"One, regrouped", "1"}});
  TCaseListVar column;
  // The column is set up once, and only its display bits change afterwards, unlike in Text, which
  // sets up a new column from flagged fields on each call.
  column.Setup(file_.FieldGetInfo(1), &user, &base, false);
  // The lambda returns a std::string of its own, so the result does not depend on the local value,
  // which ends with the call.
  const auto text = [&](int32_t r) {
    file_.GotoRecord(r);
    QmString value;
    return std::string(column.GetValueText(*file_.GetCurrentRecord(), value));
  };
  EXPECT_EQ(text(1), "One, regrouped");
  column.SetDisplayBits(TCaseListVar::kPlainNumberFlag);
  EXPECT_TRUE(column.IsShownUnformatted());
  EXPECT_EQ(text(2), "12");
  // The new bits replace the earlier ones rather than join them: the plain-number display ends
  // here, and 0 below brings the regrouped label back.
  column.SetDisplayBits(TCaseListVar::kBaseLabelsFlag);
  EXPECT_FALSE(column.IsShownUnformatted());
  EXPECT_EQ(text(1), "One");
  column.SetDisplayBits(0);
  EXPECT_EQ(text(1), "One, regrouped");
}

TEST_F(CaseListVarTest, AConvertedCodeIsShownInItsTypedForm) {
  Write({{0, 999, 0}, {0, 136, 0}});
  // Neither variable here has formats, so the text comes from the conversion and not from a label.
  // Both read the same column, which shows that the conversion is taken from the variable passed
  // in: 999 reads "99" under one, and 136 reads "0123" under the other, with a leading zero.
  TSessionVar years = Variable("Code", TSessionVar::kBase, {});
  years.SetConversion("1,0,99,900");
  EXPECT_EQ(Text(1, 1, years, years), "99");
  TSessionVar codes = Variable("Code", TSessionVar::kBase, {});
  codes.SetConversion("98");
  EXPECT_EQ(Text(2, 1, codes, codes), "0123");
}

TEST_F(CaseListVarTest, AFilteredColumnShowsItsFormattedNumber) {
  Write({{0, 0, 1234567}});
  const TSessionVar count = Variable("Count", TSessionVar::kBase, {});
  EXPECT_EQ(Text(1, 2, count, count), "1,234,567");
  TCaseListVar column;
  // Labels come from the variable, not from the field: Code's field was written with a format, but
  // Count has none, so there are no entries.
  column.Setup(file_.FieldGetInfo(1), &count, &count, true);
  EXPECT_EQ(column.GetNumLabels(), 0);
}

TEST_F(CaseListVarTest, EntriesHoldTheirCodesAndFormats) {
  Write({{0, 0, 0}});
  const TSessionVar base = Variable("Code", TSessionVar::kBase, {{"A", "4"}, {"Range", "5-6"}, {"B", "8"}});
  TCaseListVar numeric;
  // Set up with false, only the single codes 4 and 8 become entries and the range 5-6 is left out.
  // Entry 1 is therefore code 8, while its format index stays 2, its place among all three
  // formats.
  numeric.Setup(file_.FieldGetInfo(1), &base, &base, false);
  ASSERT_EQ(numeric.GetNumLabels(), 2);
  EXPECT_EQ(numeric.GetValue(1), 8);
  EXPECT_EQ(numeric.GetFormatIndex(1), 2);
  TCaseListVar indexed;
  // Set up with true, every format becomes an entry, the range included, and an entry's value is
  // its position instead of its code.
  indexed.Setup(file_.FieldGetInfo(1), &base, &base, true);
  ASSERT_EQ(indexed.GetNumLabels(), 3);
  EXPECT_EQ(indexed.GetValue(2), 2);
  QmString label;
  EXPECT_TRUE(indexed.GetLabel(label, 1, true));
  EXPECT_STREQ(label.GetCString(), "Range");
  // An index past the end is answered with false by GetLabel but raises in GetValue.
  EXPECT_FALSE(indexed.GetLabel(label, 9, true));
  EXPECT_ANY_THROW(indexed.GetValue(3));
}

}  // namespace
