// The commands of a result window on its grid and session (the grid's mouse handlers called as the window system
// calls them): the header pop-up, the column filter (with the paired
// survival pages), the font, the session's retrieval, locking and the text export with its exporters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/results/matrix_exporters.h"
#include "client/results/mdi_matrix.h"
#include "client/shell/export_dialog.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/formats/qm_number_filter.h"
#include "tests/client/results/matrix_window_fixture.h"

namespace matrix_window_test {
namespace {

using W = TMDIMatrix;

const TSession kRate(statistic_codes::kCrudeRates);

class MatrixCommandsTest : public MatrixWindowFixture {
 protected:
  // Selects by setting the label's bit, without the mouse. The other label bits are kept, since
  // the word also carries states such as hidden and total.
  static void Select(TMDIMatrix& window, int32_t col) {
    QmMatrixLabel& label = *window.Grid().Layout().GetPage().GetColLabel(col);
    label.SetFlags(label.GetFlags() | kLabelSelected);
  }
  // A point in the column-select zone over the column slot.
  static TPoint ColumnZone(TMDIMatrix& window, int32_t slot) {
    // The slot is a place in the layout's column records. The point lies 19 pixels left of that
    // column's far edge and 3 below the top of the grid.
    return {window.Grid().Layout().Cols().records[static_cast<size_t>(slot)].farEdge - 19, 3};
  }
  // The filter the column of the page shows its numbers with.
  static const QmNumberFilter* ColumnFilter(VellMatrix2& page, int32_t col) {
    // A column has a filter of its own when its priority is above zero and its index lies within
    // the page's filters; otherwise this returns null, which the tests read as "no filter set".
    const int16_t index = page.GetColLabel(col)->GetFilterIndex();
    return page.GetColLabel(col)->GetFilterPriority() > 0 && index < page.GetNumFilters() ? page.GetFilter(index)
                                                                                          : nullptr;
  }
};

TEST_F(MatrixCommandsTest, TheHeaderPopupOpensBelowTheClickAndResetsTheMouse) {
  TMDIMatrix& window = OpenedWindow(Path("popup.vim"), kRate, {0});
  const TPoint click = ColumnZone(window, 2);
  window.Grid().ResetMouseMode();
  // The click is in the grid's coordinates, but the menu is placed through the window. The height
  // of the title above the grid is therefore added before the conversion to screen coordinates.
  TPoint expected{click.x + 2, click.y + window.Client().TitleStatic().GetWindowRect().Height() + 9};
  window.ClientToScreen(expected);
  // The menu runs inside EvRButtonDown, so its check and its answer have to be queued before the
  // mouse calls.
  ui.ExpectPopupMenu()
      .InspectMenu([&](TMenu& menu, const TPoint& at) {
        EXPECT_EQ(at, expected);
        EXPECT_TRUE(menu.IsEnabled(1)) << "Filter";
        EXPECT_TRUE(menu.IsEnabled(3)) << "Lock";
      })
      .ChooseCommand(W::kPopupLock);
  TDataMtx& grid = window.Grid();
  grid.SetFocus();
  // The move comes first, as it does from the window system, because the grid works out from it
  // which zone the mouse is over before the button goes down.
  grid.EvMouseMove(0, click);
  grid.EvRButtonDown(0, click);
  // `locked` is a count and the slot starts at 0, so locking at slot 2 locks slots 0, 1 and 2.
  EXPECT_EQ(window.Grid().Layout().Cols().locked, 3) << "Lock at the hit slot 2";
  EXPECT_EQ(window.Grid().GetMouseMode(), TDataMtx::kNoMouseMode);
}

TEST_F(MatrixCommandsTest, TheLockEnablerFollowsTheSelectionAndTheLockedColumns) {
  TMDIMatrix& window = OpenedWindow(Path("lock.vim"), kRate, {0});
  // With nothing selected the command is disabled and unchecked. A second enabler is made for the
  // later query, so that it does not start with the answer of this one.
  TCommandEnabler nothing(W::kLock);
  Frame().RouteCommandEnable(nothing);
  EXPECT_FALSE(nothing.IsEnabled());
  EXPECT_EQ(nothing.GetCheck(), BF_UNCHECKED);
  TDataMtx& grid = window.Grid();
  grid.SetFocus();
  // Move, press and release over slot 1 make it the hit column. The Lock command then works from
  // that column and locks two, slots 0 and 1.
  grid.EvMouseMove(0, ColumnZone(window, 1));
  grid.EvLButtonDown(0, ColumnZone(window, 1));
  grid.EvLButtonUp(0, ColumnZone(window, 1));
  ASSERT_EQ(window.Grid().GetHitCol(), 1);
  EXPECT_TRUE(Enabled(W::kLock)) << "none locked, unscrolled";
  Command(W::kLock);
  EXPECT_EQ(window.Grid().Layout().Cols().locked, 2);
  TCommandEnabler locked(W::kLock);
  Frame().RouteCommandEnable(locked);
  EXPECT_TRUE(locked.IsEnabled());
  EXPECT_EQ(locked.GetCheck(), BF_CHECKED);
}

TEST_F(MatrixCommandsTest, AFilterOnASurvivalLifePageAlsoGoesToItsPairedPage) {
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kPeriodMethod, 1);
  survival.SetParameter(survival_parameters::kStandardLifeTable, 1);
  // The first two pages, 0x40 and 0x200, form the pair. The third, 0x80, is there to show that the
  // filter does not spread to every page.
  TMDIMatrix& window = OpenedWindow(Path("survival.vsm"), survival, {0x40, 0x200, 0x80});
  Select(window, 3);
  ui.ExpectDialog("FilterNumberBox", [](TDialogDriver& d) {
    // The choice "1,000" is stored as rounding place 4, and both paired pages must end up with
    // that same value.
    d.SelectString(101, "1,000");
    d.Click(IDOK);
  });
  Command(W::kFilter);
  EXPECT_TRUE(window.Grid().IsModified());
  for (int32_t page : {0, 1}) {
    const QmNumberFilter* filter = ColumnFilter(*window.Matrix().GetPage(page), 3);
    ASSERT_NE(filter, nullptr) << page;
    EXPECT_EQ(filter->GetRoundingPlace(), 4) << page;
  }
  EXPECT_EQ(ColumnFilter(*window.Matrix().GetPage(2), 3), nullptr);

  // The same two descriptor flags under a rate session: the pairing needs the survival statistic,
  // not just the flags.
  TMDIMatrix& rate = OpenedWindow(Path("rate.vim"), kRate, {0x40, 0x200});
  Select(rate, 5);
  ui.ExpectDialog("FilterNumberBox", [](TDialogDriver& d) { d.Click(IDOK); });
  Command(W::kFilter);
  EXPECT_NE(ColumnFilter(*rate.Matrix().GetPage(0), 5), nullptr);
  EXPECT_EQ(ColumnFilter(*rate.Matrix().GetPage(1), 5), nullptr) << "only survival pages are paired";
}

TEST_F(MatrixCommandsTest, TheFontDialogSetsTheGridsFontAndKeepsTheFocus) {
  TMDIMatrix& window = OpenedWindow(Path("font.vim"), kRate, {0});
  // Moves the focus away from the first cell, so that losing it while the grid is laid out again
  // would be noticed.
  window.Grid().ChangeFocus(4, 6, true);
  ui.ExpectFont().EditFont([](TChooseFontData& data) {
    // The size limits have an effect in the font dialog because CF_LIMITSIZE is among the flags.
    EXPECT_EQ(data.SizeMin, 4);
    EXPECT_EQ(data.SizeMax, 16);
    EXPECT_EQ(data.Flags, CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_FORCEFONTEXIST |
                              CF_ANSIONLY);
    SetLogFontFace(data.LogFont, "Courier New");
    // A negative height asks for the character height, here 20 units, and not for the height of
    // the whole cell.
    data.LogFont.lfHeight = -20;
  });
  // Taken before the command, to show that the row labels are measured again with the larger font.
  const int16_t before = window.Grid().GetPage().GetRowLabel(4)->GetPixelSize(0);
  Command(W::kFont);
  EXPECT_EQ(window.Grid().GetFonts().data.GetFaceName(), "Courier New");
  EXPECT_GT(window.Grid().GetPage().GetRowLabel(4)->GetPixelSize(0), before);
  EXPECT_EQ(window.Grid().GetFocusRow(), 4);
  EXPECT_EQ(window.Grid().GetFocusCol(), 6);
}

// The client opens the session as a session window; here it finds no database for it and says so.
TEST_F(MatrixCommandsTest, RetrieveSessionHandsTheSessionToTheClient) {
  OpenedWindow(Path("retrieve.vim"), kRate, {0});
  // The two boxes come in this order. Answering No turns down the offer to open the Preferences,
  // and the client then reports that it has no valid location.
  ui.ExpectBox(
        "ALERT:\n\nInvalid Data Location.\n\nobp://localhost:2038 - Server validation error:\nNo server client is "
        "available.\n\nDo you wish to use the Preferences to change your data locations?",
        "Orbalux")
      .Answer(IDNO);
  ui.ExpectBox(
      "There are no valid data locations or databases.\n\nYou may use the Preferences to change your data "
      "locations.",
      "Verify Data Locations");
  Command(W::kRetrieveSession);
}

// Notes what the survival, MP-SIR and prevalence windows hand their exporters.
class RecordingExporters : public TMatrixExporters {
 public:
  // Installs itself as the current exporters and keeps the ones it replaces. The destructor puts
  // them back, so the object has to live as long as the commands under test. Copying is ruled out
  // because a copy's destructor would restore them a second time.
  RecordingExporters() : previous_(SetMatrixExporters(this)) {}
  ~RecordingExporters() override { SetMatrixExporters(previous_); }
  RecordingExporters(const RecordingExporters&) = delete;
  RecordingExporters& operator=(const RecordingExporters&) = delete;

  bool ExportSurvMatrix(QmProgressInterface&, VellMatrix3&, const TExportSettings&, const TSession&,
                        const TMatrixExportRequest& request) override {
    return Note("survival", request);
  }
  bool ExportSIRMatrix(QmProgressInterface&, VellMatrix3&, const TExportSettings&, const TSession&,
                       const TMatrixExportRequest& request) override {
    return Note("MP-SIR", request);
  }
  bool ExportPrevMatrix(QmProgressInterface&, VellMatrix3&, const TExportSettings&, const TSession&,
                        const TMatrixExportRequest& request) override {
    return Note("prevalence", request);
  }

  std::vector<std::string> calls;

 private:
  // Joins the request into one line that a test can compare whole. Returning true reports a
  // successful export although no file is written.
  bool Note(const std::string& kind, const TMatrixExportRequest& request) {
    calls.push_back(kind + " " + request.dataFile + " " + request.dictionaryFile + " " + request.title + " " +
                    (request.flagsShown ? "flags" : "no flags"));
    return true;
  }
  TMatrixExporters* previous_;
};

TEST_F(MatrixCommandsTest, ExportHandsTheChosenNamesToTheKindsExporter) {
  RecordingExporters exporters;
  const std::string out = Folder("out");
  const struct {
    int32_t statistic;
    const char* file;
    const char* kind;
  } kinds[] = {{statistic_codes::kRelativeSurvival, "s.vsm", "survival"},
               {statistic_codes::kMpSir, "m.vmm", "MP-SIR"},
               {statistic_codes::kCrudePrevalence, "p.vpm", "prevalence"}};
  for (const auto& k : kinds) {
    TMDIMatrix& window = OpenedWindow(Path(k.file), TSession(k.statistic), {0x40});
    window.Grid().SetShowFlags(false);
    ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
      // A search with rfind from position 0 tests for a prefix: the proposed data file has to
      // start with the window's file path without its extension.
      EXPECT_EQ(d.GetText(TExportDialog::kDataFileId)
                    .rfind(std::filesystem::path(Path(k.file)).replace_extension().string(), 0),
                0u);
      d.SetText(TExportDialog::kDataFileId, out + "/" + k.kind + ".txt");
      d.SetText(TExportDialog::kDictionaryFileId, out + "/" + k.kind + ".dic");
      d.Click(IDOK);
    });
    Command(W::kExportText);
    // An ASSERT, because `back()` on an empty vector is undefined.
    ASSERT_FALSE(exporters.calls.empty());
    // For the first kind this is "survival", the two chosen files, the path of s.vsm as the title
    // and "no flags", since the grid's flags were switched off above.
    EXPECT_EQ(exporters.calls.back(), std::string(k.kind) + " " + out + "/" + k.kind + ".txt " + out + "/" + k.kind +
                                          ".dic " + Path(k.file) + " no flags");
  }
}

TEST_F(MatrixCommandsTest, ARateExportKeepingColumnsAsksForTheirNamesFirst) {
  TExportSettings stored;
  ASSERT_TRUE(stored.SetByValueName("ExpColumnVars", 1));
  // Stored before the command runs, since the export takes its settings from there. Keeping the
  // columns as variables is what brings up the names dialog.
  stored.SetRegistry();
  TMDIMatrix& window = JobWindow(Path("job.out"), kRate, {0});
  const std::string data = Folder("out") + "/rates.txt";
  ui.ExpectDialog("ExportBox", [&](TDialogDriver& d) {
    d.SetText(TExportDialog::kDataFileId, data);
    d.SetText(TExportDialog::kDictionaryFileId, Path("out") + "/rates.dic");
    d.Click(IDOK);
  });
  ui.ExpectDialog("ExportColumnNameBox", [](TDialogDriver& d) { d.Click(IDCANCEL); });
  Command(W::kExportText);
  EXPECT_FALSE(std::filesystem::exists(data)) << "the names dialog's Cancel ends the export";
  // The window of a job's result has no file name yet, and a cancelled export must not give it
  // one.
  EXPECT_EQ(window.GetFileName(), "");
}

}  // namespace
}  // namespace matrix_window_test
