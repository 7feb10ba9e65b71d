// The result windows on the samples' results: run-session computes each sample session and writes its result file,
// which File Open shows in the window of its kind; survival and prevalence windows export what run-session exports;
// the referent-rate sample is exported as an MP-SIR rate table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "client/results/mdi_matrix.h"
#include "client/shell/export_dialog.h"
#include "client/shell/shell_ids.h"
#include "platform/ui/clipboard.h"
#include "tests/client/results/matrix_window_fixture.h"
#include "tests/support/io_test_support.h"

namespace matrix_window_test {
namespace {

// Ties the two programs together: Result runs run-session as a separate process and Opened shows
// the file it wrote through the same File Open a user would choose.
class MatrixSamplesTest : public MatrixWindowFixture {
 protected:
  // The sample's result written by run-session into the test's folder (with more of its options when given).
  std::string Result(const std::string& sample, const std::string& extension, const std::string& options = "") {
    // The extension is added to the sample's whole name, so "prevalence.vp" with ".vpm" gives
    // "prevalence.vp.vpm".
    const std::string result = Path(sample + extension);
    // The paths stand in single quotes for the shell, so they may hold blanks but no single quote.
    // The options are appended as they are, so a caller has to quote the paths within them. Both
    // output streams go to a file beside the result.
    const std::string command = std::string(RUN_SESSION_PROGRAM) + " '" + ORBALUX_SAMPLES + "/" + sample + "' --out '" +
                                result + "' " + options + " > '" + Path(sample + ".out") + "' 2>&1";
    // A fatal assertion returns without a value and cannot be used in a function that returns a
    // string. After a failure the path is still returned, and the test goes on with a file that
    // may not exist.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return result;
  }
  TMDIMatrix* Opened(const std::string& file) {
    // The answer is queued first because the file dialog runs inside the command.
    ui.ExpectFileOpen().Choose({file});
    Command(CM_OPENANY);
    // Gives null when there is no active child or it is not a result window, so callers assert on
    // it before they use it.
    return dynamic_cast<TMDIMatrix*>(Client().GetActiveMDIChild());
  }
};

// One sample with the extension its result is saved under and the class of window expected to show
// it.
struct TSampleWindow {
  const char* sample;
  const char* extension;
  const char* className;
};

// Adds the parameter to the shared fixture, so that each sample runs as a test of its own with its
// own folder and windows.
class MatrixSampleWindowTest : public MatrixSamplesTest, public ::testing::WithParamInterface<TSampleWindow> {};

TEST_P(MatrixSampleWindowTest, TheSamplesResultOpensInItsKindsWindow) {
  const TSampleWindow& s = GetParam();
  const std::string file = Result(s.sample, s.extension);
  TMDIMatrix* window = Opened(file);
  ASSERT_NE(window, nullptr) << s.sample;
  EXPECT_STREQ(window->GetClassName(), s.className);
  // The caption is the bare file name without its folder, for example "frequency.vf.vfm".
  EXPECT_EQ(window->GetCaption(), std::filesystem::path(file).filename().string());
  EXPECT_FALSE(window->Grid().IsModified());
  // Emptied first, so that the text measured below can only come from the copy.
  TClipboard::SetText("");
  Command(TMDIMatrix::kCopyPage);
  EXPECT_GT(TClipboard::GetText().size(), 100u) << s.sample;
}

// Frequency and rate results share one window class, while survival and prevalence have their own.
// A new kind of result needs a row here with its extension and class.
INSTANTIATE_TEST_SUITE_P(Samples, MatrixSampleWindowTest,
                         ::testing::Values(TSampleWindow{"frequency.vf", ".vfm", "TMDIIncidenceMatrix"},
                                           TSampleWindow{"crude-rates.vi", ".vim", "TMDIIncidenceMatrix"},
                                           TSampleWindow{"survival-relative.vs", ".vsm", "TMDISurvivalMatrix"},
                                           TSampleWindow{"prevalence.vp", ".vpm", "TMDIPrevMatrix"}));

// Export As Text of a survival or a prevalence window writes the same data records as run-session's export of the
// same result.
TEST_F(MatrixSamplesTest, SurvivalAndPrevalenceWindowsExportWhatRunSessionExports) {
  // std::pair deduces const char* for both members whatever the length of the literals, so the two
  // entries have one type and can stand in one list.
  for (const auto& [sample, extension] :
       {std::pair{"survival-relative.vs", ".vsm"}, std::pair{"prevalence.vp", ".vpm"}}) {
    const std::string byRun = Path(std::string(sample) + ".run.txt");
    // One run writes both the result file and its text export, so the window's export is compared
    // with one of the very same computation.
    TMDIMatrix* window = Opened(Result(sample, extension, "--export '" + byRun + "'"));
    ASSERT_NE(window, nullptr) << sample;
    const std::string byWindow = Path(std::string(sample) + ".window.txt");
    const std::string dictionary = Path(std::string(sample) + ".window.dic");
    // The script runs while the command below is still executing, so the strings it captures by
    // reference are alive.
    ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
      d.SetText(TExportDialog::kDataFileId, byWindow);
      d.SetText(TExportDialog::kDictionaryFileId, dictionary);
      d.Click(IDOK);
    });
    Command(TMDIMatrix::kExportText);
    const std::string exported = io_test::ReadAll(byRun);
    // Guards the comparison after it: two empty or missing exports would be equal too.
    EXPECT_GT(exported.size(), 100u) << sample;
    EXPECT_EQ(io_test::ReadAll(byWindow), exported) << sample;
  }
}

TEST_F(MatrixSamplesTest, TheReferentRatesExportRefusesSuppliedLocationsAndRegistersItsTable) {
  TMDIMatrix* window = Opened(Result("referent-rates.vi", ".vim"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Enabled(TMDIMatrix::kExportReferentRates));

  const std::string supplied = Folder("supplied");
  // A location whose catalogue already lists this database is the one the export must refuse. The
  // text is read back first, so that any rewriting of the file shows up.
  shell_test::WriteFile(supplied + "/database.ini", "[Database1]\nID=1\n");
  const std::string before = io_test::ReadAll(supplied + "/database.ini");
  // The first OK is refused with the alert and leaves the dialog open, so the script needs Cancel
  // to end it. The alert is announced within the script because it appears on top of the dialog.
  ui.ExpectDialog("ExportMPSIRRateBox", [&](TDialogDriver& d) {
    d.SetText(100, "Registry rates");
    d.SetText(101, supplied + "/");
    ui.ExpectBox(
        "ALERT:\n\nYour selected Data Location contains the main\nOrbalux-supplied databases, and should not be "
        "modified.\n\nTo add a new data location, first close all open\nsessions and matricies, then modify the "
        "preferences.",
        "Export MP-SIR Rates");
    d.Click(IDOK);
    d.Click(IDCANCEL);
  });
  Command(TMDIMatrix::kExportReferentRates);
  EXPECT_EQ(io_test::ReadAll(supplied + "/database.ini"), before);

  // The closing slash is needed, since file names are appended directly to this string further
  // down.
  const std::string folder = Folder("rates") + "/";
  // Collects the database IDs found in the folder, each one once, over both exports.
  std::vector<int32_t> ids;
  for (const char* title : {"First rates", "Second rates"}) {
    // Taken before the export starts, so an ID made from the clock cannot be smaller than this.
    const std::time_t started = std::time(nullptr);
    ui.ExpectDialog("ExportMPSIRRateBox", [&](TDialogDriver& d) {
      d.SetText(100, title);
      d.SetText(101, folder);
      d.Click(IDOK);
    });
    // The catalogue verifies the locations again; this profile has no database anywhere.
    ui.ExpectBox(
        "There are no valid data locations or databases.\n\nYou may use the Preferences to change your data "
        "locations.",
        "Verify Data Locations");
    Command(TMDIMatrix::kExportReferentRates);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // Matches names that begin with a capital "DB", so "database.ini" in the same folder is
      // passed over. The rest of the name must be a number: "DB1700000000" gives 1700000000.
      if (name.rfind("DB", 0) == 0) {
        const int32_t id = std::stoi(name.substr(2));
        // The second round meets the first export's entry again. Skipping known IDs keeps the list
        // free of duplicates and applies the time check to the new one alone.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
          ids.push_back(id);
          EXPECT_GE(id, static_cast<int32_t>(started)) << "the time in seconds";
        }
      }
    }
  }
  ASSERT_EQ(ids.size(), 2u);
  // Sorting puts the later export last, whatever order the folder was listed in. If both ran in
  // second 1700000000, the IDs would be 1700000000 and 1700000001.
  std::sort(ids.begin(), ids.end());
  EXPECT_GT(ids[1], ids[0]) << "a second export within the same second takes the next ID";
  const std::string ini = io_test::ReadAll(folder + "database.ini");
  // Only the keys and the fixed starts of their values are looked for, because the rest depends on
  // the IDs and the sample.
  for (const char* key : {"ID=", "UserFormat=RefRate.", "Sum1_1=DB", "EventVar=", "BaseVar1="}) {
    EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;
  }
  EXPECT_NE(ini.find("Name=Second rates"), std::string::npos) << ini;
  // The ID appears twice in the path: in the name of the database's folder and in that of the rate
  // file inside it.
  EXPECT_TRUE(
      std::filesystem::exists(folder + "DB" + std::to_string(ids[1]) + "/DBID." + std::to_string(ids[1]) + ".rrb"));
}

}  // namespace
}  // namespace matrix_window_test
