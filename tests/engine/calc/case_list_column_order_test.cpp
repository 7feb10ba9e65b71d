// The column order kept in a case listing's UserDefined texts: no stored order, stored positions (sorted, ties by
// field number, renumbered), texts of damaged files, and the order stored, saved and read back.
#include "engine/calc/case_list_column_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_writer.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/startup/qm_library.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/io_test_support.h"

namespace {

using io_test::TempDir;

// Starts each test from a one-record listing of four fields, written to a temporary directory and
// already open in file_, with its session in session_. One test puts texts straight into the
// fields and reads the order they give. The other stores an order, saves the file through the
// writer, and opens it again to see that the order survived.
class CaseListColumnOrder : public ::testing::Test {
 protected:
  CaseListColumnOrder() {
    QmInitializeLibrary();
    const TSession listing(statistic_codes::kCaseListing);
    path_ = record_test::WriteCaseListFile(dir_.Path(), "four", &listing,
                                           {{"Age", 'S'}, {"Site", 'A', 12}, {"Sex", 'S'}, {"Year", 'S'}},
                                           {{"42", "Lung", "1", "2020"}});
    EXPECT_EQ(ReadCaseListMatrixHeader(path_.c_str(), session_, file_), kCaseListOpened);
  }
  ~CaseListColumnOrder() override {
    // file_ is a member, so its destructor runs after this body; closing it here keeps the close
    // ahead of the library's shutdown.
    file_.Close();
    QmShutdownLibrary();
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int32_t field = 0; field < file_.GetNumFields(); ++field) {
      texts.push_back(file_.FieldGetInfo(field).GetUserDefined().GetCString());
    }
    return texts;
  }

  TempDir dir_;
  std::string path_;
  TSession session_;
  CBFFile file_;
};

TEST_F(CaseListColumnOrder, PositionsAreSortedTiesByFieldAndDamagedTextsHideTheirField) {
  struct Case {
    std::vector<const char*> texts;
    std::vector<int32_t> order;
  };
  // In the third row field 2 has position 0, field 3 position 1 and field 0 position 2, while -1
  // hides field 1, giving 2, 3, 0. In the sixth, -0 ties with 0, so field 2 precedes field 3, and
  // the oversized number sorts last.
  const Case cases[] = {
      {{"", "", "", ""}, {0, 1, 2, 3}},
      {{"", "2", "1", "0"}, {0, 1, 2, 3}},  // no stored order without the first field's text
      {{"2", "-1", "0", "1"}, {2, 3, 0}},
      {{"1", "1", "0", "-1"}, {2, 0, 1}},
      {{"5", "x", "9", "-1"}, {0, 2}},
      {{"99999999999999999999999", "3", "-0", "0"}, {2, 3, 1, 0}},
      {{"-1", "-1", "-1", "-1"}, {0, 1, 2, 3}},  // nothing would show
      {{"abc", "12a", " 3", "+1"}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    for (int32_t field = 0; field < 4; ++field) {
      file_.FieldGetInfo(field).SetUserDefined(c.texts[static_cast<size_t>(field)]);
    }
    EXPECT_EQ(ReadCaseListColumnOrder(file_), c.order) << c.texts[0] << " " << c.texts[1];
  }
}

TEST_F(CaseListColumnOrder, AStoredOrderIsSavedWithTheFileAndReadBack) {
  // The list runs from position to field: field 3 comes first and gets "0", field 0 gets "1", and
  // the two fields left out get "-1".
  StoreCaseListColumnOrder(file_, {3, 0});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "-1", "-1", "0"}));
  // The writer gets the path that file_ is still open on, so file_ is closed after the commit and
  // before the header is read again.
  TCaseListWriter writer(path_.c_str());
  writer.Write(file_, session_, QmDefaultProgress);
  writer.Commit();
  file_.Close();
  ASSERT_EQ(ReadCaseListMatrixHeader(path_.c_str(), session_, file_), kCaseListOpened);
  EXPECT_EQ(ReadCaseListColumnOrder(file_), (std::vector<int32_t>{3, 0}));
}

}  // namespace
