/*
 * Checks how a result matrix is turned into text and how the command line is parsed. The fixture
 * builds one small page in memory, and its tests compare the readable page, which leaves out
 * hidden rows and rounds, with the tab-separated cell lines, which keep every row and the full
 * values. The parser test needs no matrix: it feeds argument lists to the parser and checks the
 * fields filled in or the exception thrown.
 */
#include "apps/run_session/matrix_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/run_session/run_session_arguments.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"
#include "library/formats/qm_number_filter.h"
#include "tests/engine/matrix/vell_matrix_test_support.h"

namespace {

using run_session::MatrixCellLines;
using run_session::MatrixPageText;

// A page of two row levels and two column levels: rows Male/Female x White/Black, columns Rate and Count of one
// group. Both columns show one decimal through the page's one filter (a heading that names none takes filter 0);
// the rate column carries footnote symbols. The second row is hidden.
class MatrixTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<VellMatrix2> page = matrix_.NewPage(4, 2);
    page->AddRowLevel(-1, "Sex");
    page->AddRowLevel(-1, "Race");
    page->AddColLevel(-1, "Group");
    page->AddColLevel(-1, "Statistic");
    // Row r here lines up with row r of the cells set below, so reordering these pairs changes the
    // expected text of both outputs.
    const char* rows[][2] = {{"Male", "White"}, {"Male", "Black"}, {"Female", "White"}, {"Female", "Black"}};
    for (int32_t r = 0; r < 4; ++r) {
      page->GetRowLabel(r)->SetLabel(rows[r][0], 0);
      page->GetRowLabel(r)->SetLabel(rows[r][1], 1);
    }
    page->GetRowLabel(1)->SetFlags(QmMatrixLabel::kEmptyRow);
    // The tilde in a heading prints as a space, "Case Count", unlike the tilde that marks a cell.
    const char* columns[] = {"Rate", "Case~Count"};
    for (int32_t c = 0; c < 2; ++c) {
      page->GetColLabel(c)->SetLabel("All", 0);
      page->GetColLabel(c)->SetLabel(columns[c], 1);
    }
    QmNumberFilter rate;
    rate.SetDecimalPlaces(1);
    rate.SetRoundingVars(-1);
    rate.SetLeadingZero(true);
    page->SetColFilter(rate, 0);
    page->GetColLabel(0)->SetType(2);
    vell_test::SetCell(*page, 0, 0, 12.345, 0x80);
    vell_test::SetCell(*page, 0, 1, 7);
    vell_test::SetCell(*page, 1, 0, 1);
    vell_test::SetCell(*page, 1, 1, 1);
    // 0x140 combines 0x40 and 0x100, so this cell shows two symbols, "~#". The value 0.25 is an
    // exact tie at one decimal and must come out as 0.3, not 0.2.
    vell_test::SetCell(*page, 2, 0, 0.25, 0x140);
    vell_test::SetCell(*page, 2, 1, 1234.5);
    // A missing value leaves only its symbol on the page, but becomes "." in the cell lines.
    vell_test::SetCell(*page, 3, 0, kMissingValue, 0x40);
    vell_test::SetCell(*page, 3, 1, 0, 0x200);
    *page->GetNameLabel() = vell_test::NameOf({"Registry 1"});
    // The page is moved into the matrix here, so everything that goes through the page pointer has
    // to come before this line.
    matrix_.AddPage(std::move(page), -1);
    matrix_.SetTitle("Crude Rates\r\nBy sex and race");
    matrix_.SetInformation("Rates are per 100,000.\r\n\t~ Statistic could not be calculated.");
  }

  // GoogleTest builds a new fixture for each test, so flags set on the matrix in one test do not
  // reach another.
  VellMatrix3 matrix_;
};

TEST_F(MatrixTextTest, APageShowsItsHeadingsCellsSymbolsAndFootnotes) {
  // Columns are as wide as their longest entry, symbols included: "12.3*" and "0.3~#" make the
  // rate column five wide. Line breaks in the title split it into lines, and the tab in the
  // information text becomes one space.
  EXPECT_EQ(MatrixPageText(matrix_, 0),
            "Page: Registry 1\n"
            "Crude Rates\n"
            "By sex and race\n"
            "                 All         All\n"
            "Sex     Race    Rate  Case Count\n"
            "Male    White  12.3*         7.0\n"
            "Female  White  0.3~#      1234.5\n"
            "Female  Black      ~         0.0\n"
            "Rates are per 100,000.\n"
            " ~ Statistic could not be calculated.\n");
}

TEST_F(MatrixTextTest, AMatrixThatHidesTheSymbolsShowsNone) {
  matrix_.SetFlags(0x1000);
  const std::string text = MatrixPageText(matrix_, 0);
  // Without symbols the rate column shrinks from five characters to four, so "12.3" ends right
  // where the column does. Only "*" is searched for afterwards, because the footnote text itself
  // contains "~".
  EXPECT_NE(text.find("Male    White  12.3         7.0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
}

TEST_F(MatrixTextTest, EveryCellIsALineHiddenOnesIncluded) {
  // Fields are page, row, column, value and flags, with flags in decimal: 0x140 gives 320. The
  // value 12.345 appears with 17 significant digits, enough to read back the same double.
  EXPECT_EQ(MatrixCellLines(matrix_),
            "0\t0\t0\t12.345000000000001\t128\n"
            "0\t0\t1\t7\t0\n"
            "0\t1\t0\t1\t0\n"
            "0\t1\t1\t1\t0\n"
            "0\t2\t0\t0.25\t320\n"
            "0\t2\t1\t1234.5\t0\n"
            "0\t3\t0\t.\t64\n"
            "0\t3\t1\t0\t512\n");
}

TEST(RunSessionArgumentsTest, TheCommandLineIsReadOrRefused) {
  // The lists start with the session, without a program name in front.
  const char* full[] = {"s.vi", "--out", "r.vim", "--cells", "c.tsv", "--data", "db"};
  const run_session::RunSessionCommand command = run_session::ParseRunSessionArguments(full);
  EXPECT_EQ(command.session, "s.vi");
  EXPECT_EQ(command.out, "r.vim");
  EXPECT_EQ(command.cells, "c.tsv");
  EXPECT_EQ(command.data, "db");
  EXPECT_FALSE(command.help);
  const char* exporting[] = {"s.vi",       "--export",        "d.txt.gz",        "--sas",
                             "p.sas",      "--export-option", "ExpDelimiter=2",  "--dictionary",
                             "d.dic",      "--export-option", "ExpUseQuotes=-1", "--referent-rates",
                             "rates/r.vlm"};
  const run_session::RunSessionCommand exported = run_session::ParseRunSessionArguments(exporting);
  EXPECT_EQ(exported.exportData, "d.txt.gz");
  EXPECT_EQ(exported.dictionary, "d.dic");
  EXPECT_EQ(exported.sas, "p.sas");
  EXPECT_EQ(exported.referentRates, "rates/r.vlm");
  // Unlike --out, --export-option may be repeated; the pairs keep their order, and a negative
  // number is accepted.
  EXPECT_EQ(exported.exportOptions,
            (std::vector<std::pair<std::string, int32_t>>{{"ExpDelimiter", 2}, {"ExpUseQuotes", -1}}));
  // Help is accepted without a session, although an empty list is refused below.
  const char* help[] = {"--help"};
  EXPECT_TRUE(run_session::ParseRunSessionArguments(help).help);
  const char* remote[] = {"s.vi", "--server", "obp://host", "--user", "ann", "--offline"};
  const run_session::RunSessionCommand server = run_session::ParseRunSessionArguments(remote);
  EXPECT_EQ(server.server, "obp://host");
  EXPECT_EQ(server.user, "ann");
  EXPECT_TRUE(server.offline);

  // The cases cover a missing or second session, an absent or empty value, a repeated or unknown
  // option, and malformed name=number pairs. The rest are combinations: --sas and --export-option
  // need --export, --user and --offline need --server, --server excludes --data, and --offline
  // excludes the result outputs.
  const std::vector<std::vector<const char*>> refused = {
      {},
      {"--out", "r.vim"},
      {"s.vi", "t.vi"},
      {"s.vi", "--out"},
      {"s.vi", "--out", ""},
      {"s.vi", "--out", "a", "--out", "b"},
      {"s.vi", "--page", "2"},
      {"s.vi", "--sas", "p.sas"},
      {"s.vi", "--export-option", "ExpDelimiter=2"},
      {"s.vi", "--export", "d", "--export-option", "ExpDelimiter"},
      {"s.vi", "--export", "d", "--export-option", "=2"},
      {"s.vi", "--export", "d", "--export-option", "ExpDelimiter=two"},
      {"s.vi", "--export", "d", "--export-option", "ExpDelimiter=2x"},
      {"s.vi", "--server", "obp://host", "--data", "db"},
      {"s.vi", "--offline"},
      {"s.vi", "--user", "ann"},
      {"s.vi", "--server", "obp://host", "--offline", "--out", "r.vim"},
      {"s.vi", "--server", "obp://host", "--offline", "--cells", "c.tsv"},
      {"s.vi", "--server", "obp://host", "--offline", "--export", "d.txt"},
  };
  for (const std::vector<const char*>& arguments : refused) {
    // The printed argument count only narrows down a failing case, since several lists have the
    // same length.
    EXPECT_THROW(run_session::ParseRunSessionArguments(arguments), QmException) << arguments.size();
  }
}

}  // namespace
