// The case-listing window from end to end: a listing laid out (fields hidden and reordered, a column widened, a
// title), saved and opened again by File Open shows the same layout; the sample's listing exported from the window
// before any change holds the same data as run-session's export of it; the MP-SIR sample's listing with the index
// record's sex shows in the window what run-session prints, and exports the same data and dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/results/case_list_options_dialog.h"
#include "client/results/mdi_table.h"
#include "client/results/record_grid_model.h"
#include "client/shell/export_dialog.h"
#include "client/shell/shell_ids.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "tests/client/results/table_window_fixture.h"
#include "tests/support/io_test_support.h"

namespace table_window_test {
namespace {

class TableWindowEndToEndTest : public TableWindowFixture {
 protected:
  TMDITable* Opened(const std::string& file) {
    ui.ExpectFileOpen().Choose({file});
    Command(CM_OPENANY);
    return dynamic_cast<TMDITable*>(Client().GetActiveMDIChild());
  }
  // The open listing exported through the window's Export box into the data file (its dictionary "window.dic").
  void ExportThroughTheBox(const std::string& data) {
    ui.ExpectDialog("ExportBox", [&](TDialogDriver& dialog) {
      dialog.SetText(TExportDialog::kDataFileId, data);
      dialog.SetText(TExportDialog::kDictionaryFileId, Path("window.dic"));
      dialog.Click(IDOK);
    });
    Command(W::kExport);
  }
  std::vector<int32_t> Widths(const TMDITable& window) const {
    std::vector<int32_t> widths;
    for (const int32_t field : window.Grid().GetColumnOrder()) {
      widths.push_back(window.Grid().GetFieldWidth(field));
    }
    return widths;
  }
};

TEST_F(TableWindowEndToEndTest, ALaidOutListingSavedAndOpenedAgainKeepsItsLayout) {
  TMDITable& job = JobWindow(Path("job.vlm"));
  TDataTable& grid = job.Grid();
  ASSERT_GE(job.File().GetNumFields(), 4);
  const std::vector<int32_t> order{3, 0, 2};
  grid.SetColumnOrder(order);
  record_grid::SetFieldWidth(job.File().FieldGetInfo(0), grid.GetFieldWidth(0) + 57);
  ui.ExpectDialog("MatrixCaseOptionsBox", [](TDialogDriver& dialog) {
    dialog.SetText(TCaseListOptionsDialog::kTitlesId, "Cases by site\r\nSecond line");
    dialog.Click(IDOK);
  });
  Command(W::kOptions);
  const std::vector<int32_t> widths = Widths(job);
  ui.ExpectFileSave().Choose({Path("kept.vlm")});
  Command(W::kSaveAs);
  ASSERT_EQ(job.GetFileName(), Path("kept.vlm"));
  job.CloseWindow();
  application->PumpWaitingMessages();

  TMDITable* reopened = Opened(Path("kept.vlm"));
  ASSERT_NE(reopened, nullptr);
  EXPECT_NE(reopened, &job);
  EXPECT_EQ(reopened->GetCaption(), "kept.vlm");
  EXPECT_EQ(reopened->Grid().GetColumnOrder(), order);
  EXPECT_EQ(Widths(*reopened), widths);
  EXPECT_EQ(reopened->GetTitle(), "Cases by site\r\nSecond line");
  EXPECT_FALSE(reopened->Grid().IsLayoutModified());
  EXPECT_TRUE(reopened->CanClose()) << "nothing to save";
}

TEST_F(TableWindowEndToEndTest, AnExportBeforeAnyChangeHoldsWhatRunSessionExports) {
  const std::string listing = Path("case-listing.vlm");
  const std::string byRun = Path("run.txt");
  const std::string command = std::string(RUN_SESSION_PROGRAM) + " '" + ORBALUX_SAMPLES + "/case-listing.vl' --out '" +
                              listing + "' --export '" + byRun + "' > '" + Path("run.out") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_NE(Opened(listing), nullptr);
  const std::string byWindow = Path("window.txt");
  ExportThroughTheBox(byWindow);
  const std::string exported = io_test::ReadAll(byRun);
  EXPECT_GT(exported.size(), 100u);
  EXPECT_EQ(io_test::ReadAll(byWindow), exported);
}

// The MP-SIR sample's text form as a case listing sorted by the sex of each person's index record, as the table page
// adds that sort variable: "Index Record.Sex", a user's variable on the base Sex with its groupings.
std::string MpSirListingSession(const std::string& folder) {
  std::string text = io_test::ReadAll(std::string(ORBALUX_SAMPLES) + "/mpsir.vm.txt");
  const auto replace = [&text](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
      text.replace(at, from.size(), to);
    }
  };
  replace("Output Table Type=0 (Standard)", "Output Table Type=1 (Case Listing)");
  replace("\nVariables=6\r", "\nVariables=7\r");
  std::string variable;
  for (const char* line :
       {"[Var7]", "Name=Index Record.Sex", "BaseName=Sex", "Type=0 (Not Special)", "Dimension=5 (Case Listing Special)",
        "Dimension Level=0", "AddOther=false", "Origin=1 (User)", "RecordType=1 (Index)", "MaxValue=2", "Ungrouped=0",
        "NonDiscrete=0", "Value1=1", "Label1=Male", "Value2=2", "Label2=Female", ""}) {
    variable += std::string(line) + "\r\n";
  }
  replace("[SpecialStrings]", variable + "[SpecialStrings]");
  const std::string path = folder + "/listing.vm.txt";
  std::ofstream(path) << text;
  return path;
}

// The cells of a page that run-session printed: the field names' line gives each column's right end (a page's
// columns are right-aligned, two blanks apart); the records' lines follow it, up to the line of the record count.
std::vector<std::vector<std::string>> PageCells(const std::string& page, const std::vector<std::string>& names) {
  std::istringstream lines(page);
  std::string heading;
  std::getline(lines, heading);
  std::vector<size_t> ends;
  for (const std::string& name : names) {
    const size_t at = heading.find(name, ends.empty() ? 0 : ends.back());
    EXPECT_NE(at, std::string::npos) << name;
    ends.push_back(at == std::string::npos ? heading.size() : at + name.size());
  }
  std::vector<std::vector<std::string>> cells;
  for (std::string line; std::getline(lines, line) && line.find(" record") == std::string::npos;) {
    line.resize(std::max(line.size(), heading.size()), ' ');
    std::vector<std::string> row;
    for (size_t i = 0; i < ends.size(); ++i) {
      const size_t start = i == 0 ? ends[0] - names[0].size() : ends[i - 1] + 2;
      std::string cell = line.substr(start, ends[i] - start);
      cell.erase(0, cell.find_first_not_of(' '));
      row.push_back(cell);
    }
    cells.push_back(row);
  }
  return cells;
}

// The dictionary without the names of its data file and listing, which differ between the two exports.
std::string WithoutFileNames(const std::string& dictionary) {
  std::istringstream lines(dictionary);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Output filename=", 0) != 0 && line.rfind("Matrix filename=", 0) != 0) {
      kept += line + "\n";
    }
  }
  return kept;
}

TEST_F(TableWindowEndToEndTest, AnMpSirListingShowsAndExportsWhatRunSessionPrintsAndExports) {
  const std::string session = MpSirListingSession(Path(""));
  const std::string listing = Path("mpsir.vlm");
  const std::string byRun = Path("run.txt");
  const std::string page = Path("run.out");
  const std::string command = std::string(RUN_SESSION_PROGRAM) + " '" + session + "' --out '" + listing +
                              "' --export '" + byRun + "' --cells '" + Path("cells.tsv") + "' > '" + page + "' 2> '" +
                              Path("run.err") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << io_test::ReadAll(Path("run.err"));
  TMDITable* window = Opened(listing);
  ASSERT_NE(window, nullptr);
  const std::vector<int32_t> columns = window->Grid().GetColumnOrder();
  std::vector<std::string> names;
  for (const int32_t field : columns) {
    names.emplace_back(window->File().FieldGetInfo(field).GetName().GetCString());
  }
  const auto sex = std::find(names.begin(), names.end(), "Index Record.Sex");
  ASSERT_NE(sex, names.end());
  const auto sexColumn = static_cast<size_t>(sex - names.begin());

  // The first page: each record's cells as the window shows them; a blank cell, empty in the window, is "." there.
  const std::vector<std::vector<std::string>> printed = PageCells(io_test::ReadAll(page), names);
  ASSERT_EQ(printed.size(), 50u);
  int32_t blanks = 0;
  for (size_t r = 0; r < printed.size(); ++r) {
    window->File().GotoRecord(static_cast<int32_t>(r) + 1);
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string shown = window->Grid().GetCellText(columns[c]);
      blanks += shown == " " ? 1 : 0;
      EXPECT_EQ(printed[r][c], shown == " " ? "." : shown) << "record " << r + 1 << ", " << names[c];
    }
  }
  EXPECT_GT(blanks, 0) << "the calculated columns of records without an event are blank";

  // The export through the window's box and run-session's: the same data and dictionary, which names the labels
  // the data holds where a field shows them.
  const std::string byWindow = Path("window.txt");
  ExportThroughTheBox(byWindow);
  const std::string exported = io_test::ReadAll(byRun);
  EXPECT_EQ(io_test::ReadAll(byWindow), exported);
  const std::string dictionary = WithoutFileNames(io_test::ReadAll(Path("run.dic")));
  EXPECT_EQ(WithoutFileNames(io_test::ReadAll(Path("window.dic"))), dictionary);
  EXPECT_NE(dictionary.find("\nVariable format=labels\r\n"), std::string::npos) << dictionary;

  // The index record's sex, widened for the person, shows the codes stored (run-session's cell lines) on the page, in
  // the window and in the export, not the labels of its variable; a blank is "." on the page and the missing
  // character in the export.
  std::vector<std::string> codes;
  std::istringstream cells(io_test::ReadAll(Path("cells.tsv")));
  for (std::string line; std::getline(cells, line);) {
    std::istringstream fields(line);
    std::string page0, row, column, value;
    fields >> page0 >> row >> column >> value;
    if (column == std::to_string(sexColumn)) {
      codes.push_back(value);
    }
  }
  std::istringstream records(exported);
  size_t r = 0;
  for (std::string line; std::getline(records, line); ++r) {
    ASSERT_LT(r, codes.size());
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) {
      fields.push_back(field);
    }
    ASSERT_GT(fields.size(), sexColumn);
    EXPECT_EQ(fields[sexColumn], codes[r] == "." ? " " : codes[r]) << "record " << r + 1;
    if (r < printed.size()) {
      EXPECT_EQ(printed[r][sexColumn], codes[r]) << "record " << r + 1;
    }
  }
  EXPECT_EQ(r, codes.size());
}

}  // namespace
}  // namespace table_window_test
