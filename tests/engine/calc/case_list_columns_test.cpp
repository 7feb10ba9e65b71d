// The text of a listing's field as the table window, the export and run-session's page show it, over a table written
// by TCaseListTable: a database field copied and widened for a person's value, a calculated number, a field that
// names no session variable and a labelled variable's own field.
#include "engine/calc/case_list_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calc/case_list_table.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "tests/engine/calc/coded_sex_field.h"
#include "tests/engine/support/calc_fixture.h"

namespace {

TSessionVar Variable(const char* name, const char* baseName, int32_t origin,
                     const std::vector<std::pair<const char*, const char*>>& formats) {
  TSessionVar variable(baseName, TSessionVar::kCaseListingSpecial, 999, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const auto& [label, value] : formats) {
    variable.AddFormat(label, value, nullptr);
  }
  return variable;
}

class ShownFieldTextTest : public calc_test::CalcFixture {
 protected:
  // Fields: 0 "Index Record.Sex", the database's 2-bit Sex widened to 32 bits as a person's value is; 1 "Months", a
  // calculated number with thousands separators; 2 "Visits", the same but naming no session variable; 3 "Sex", the
  // labelled variable's own field. One record per row of values.
  void Write(const std::vector<std::vector<int32_t>>& rows) {
    session_.AddVariable(Variable("Sex", "Sex", TSessionVar::kBase, {{"Male", "1"}, {"Female", "2"}}));
    session_.AddVariable(Variable("Index Record.Sex", "Sex", TSessionVar::kUser, {{"Male", "1"}, {"Female", "2"}}));
    session_.AddVariable(Variable("Months", "Months", TSessionVar::kCalculated, {}));
    const std::string path = dir_.Path("listing.vlm");
    const CBFField sex = CodedSexField();
    int32_t value = 0;
    {
      TCaseListTable table(path.c_str());
      table.AddField(sex, FldVal_Struct{'\0', 'I', &value}, "Index Record.Sex", 0, false, 32, false);
      table.AddField("Months", 0, 0, false);
      table.AddField("Visits", 0, 0, false);
      table.AddField(*session_.GetVariable("Sex"), false, false, false);
      ASSERT_TRUE(table.CreateTableFile("", static_cast<uint32_t>(rows.size()), false, nullptr));
      table.OpenForWriting();
      for (const std::vector<int32_t>& row : rows) {
        value = row[0];
        table.PutFields();
        table.PutField(int16_t{1}, row[1], false);
        table.PutField(int16_t{2}, row[2], false);
        table.PutField(int16_t{3}, row[3], false);
        table.WriteRecord(false, false);
      }
      table.CloseForWriting();
    }
    calc_test::OpenHeaderlessTable(path, file_);
  }

  std::string Shown(int32_t record, int32_t field) {
    const TCaseListColumns columns = GetCaseListColumns(file_, session_);
    file_.GotoRecord(record);
    QmString text;
    return ShownFieldText(file_, columns.variables, field, *file_.GetCurrentRecord(), text);
  }

  CBFFile file_;
};

TEST_F(ShownFieldTextTest, EachFieldShowsItsLabelsItsNumberOrTheBlank) {
  constexpr int32_t kBlank = TCaseListTable::kMissingCode;
  Write({{1, 12345, 67890, 1}, {2, kBlank, kBlank, 2}, {kBlank, 3, 4, 7}, {12345, 0, 0, 1}});
  const struct {
    int32_t record;
    int32_t field;
    const char* shown;
  } cases[] = {
      // The person's sex copied from the index record is a number without decimals, with thousands separators:
      // its code, not the labels that Sex shows.
      {1, 0, "1"},
      {2, 0, "2"},
      {3, 0, "."},
      {4, 0, "12,345"},
      // Sex's own field shows its labels; a code without one is shown as it is.
      {1, 3, "Male"},
      {2, 3, "Female"},
      {3, 3, "7"},
      // A calculated number through its field's formatting; without a session variable the field is shown as the
      // table made it, unformatted. The table's blank is "." either way.
      {1, 1, "12,345"},
      {1, 2, "67890"},
      {2, 1, "."},
      {2, 2, "."},
      {3, 2, "4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.record, c.field), c.shown) << c.record << " " << c.field;
  }
}

// The window's Display As: formatted, a field without a session variable shows its field's formatting; unformatted,
// a labelled field shows its code.
TEST_F(ShownFieldTextTest, DisplayAsChangesWhatAFieldShows) {
  Write({{1, 12345, 67890, 1}});
  QmField& visits = file_.FieldGetInfo(2);
  visits.SetFlags(visits.GetFlags(true) & ~TCaseListVar::kPlainNumberFlag, true);
  EXPECT_EQ(Shown(1, 2), "67,890");
  QmField& sex = file_.FieldGetInfo(3);
  sex.SetFlags(sex.GetFlags(true) | TCaseListVar::kPlainNumberFlag, true);
  EXPECT_EQ(Shown(1, 3), "1");
}

}  // namespace
