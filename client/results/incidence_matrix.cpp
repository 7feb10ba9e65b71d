/*
 * Runs the result window of rate and frequency matrices: menu commands reach it through a response
 * table that extends the base window's, and the session type picks icon, file type, numbering and
 * help topic. The constructor reads which statistic columns exist into display_, which the options
 * dialog, the column hiding and the order commands then share. The referent-rate export writes its
 * table first and registers it only on success, then tells the catalogue, the preferences and the
 * sibling windows.
 */
#include "client/results/incidence_matrix.h"

#include <ctime>

#include "client/results/matrix_options_dialogs.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/export_column_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/mpsir_rate_export_dialog.h"
#include "client/shell/order_level_dialog.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/export/export_matrix.h"
#include "engine/export/export_mpsir_rates.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_interface.h"
#include "platform/ui/application.h"
#include "platform/ui/mdi.h"
#include "platform/ui/win_values.h"

namespace {

int32_t rateWindows = 0;
int32_t frequencyWindows = 0;

// The table IDs of the program's own databases end below this.
constexpr int32_t kFirstUserTableId = 50000;
constexpr const char* kSuppliedLocationText =
    "ALERT:\n\nYour selected Data Location contains the main\nOrbalux-supplied databases, and should not be "
    "modified.\n\nTo add a new data location, first close all open\nsessions and matricies, then modify the "
    "preferences.";

// Whether the folder's database.ini names a supplied database first ("Database1" with an ID from 1 to 49999).
bool HoldsSuppliedDatabases(const std::string& folder) {
  const std::string ini = folder + "database.ini";
  if (!QmIOInterface::Exists(ini.c_str())) {
    return false;
  }
  QmIniFile file(ini.c_str(), true, false, kCatalogIniOpenMode);
  QmIniSection* first = file.GetSection("Database1");
  // A missing or empty section gives 0, which counts as not supplied, as does 50000; 49999 still
  // counts as supplied.
  const int32_t id = first != nullptr && first->GetNumLines() > 0 ? first->GetInt("ID", 0) : 0;
  return id > 0 && id < kFirstUserTableId;
}

}  // namespace

TMDIIncidenceMatrix::TMDIIncidenceMatrix(TMDIClient& parent, const TSession& session,
                                         std::unique_ptr<VellMatrix3> matrix, const std::string& fileName)
    : TMDIMatrix(parent, session, std::move(matrix), fileName) {
  SetIcon(IsFrequency() ? kFrequencyIcon : kRateIcon);
  // Without a page there are no labels to read, and every entry of display_ keeps its initial 0.
  if (Matrix().GetNumPages() > 0) {
    for (size_t slot = 0; slot < kStatisticBits.size(); ++slot) {
      display_[slot] = GetLabelFlagState(kStatisticBits[slot], 0);
    }
  }
}

const TResponseTable& TMDIIncidenceMatrix::Table() {
  using W = TMDIIncidenceMatrix;
  // The static is built on the first call and shared by all windows of the class. CmOrder takes
  // the command id, so the popup command is bound as a range of one id.
  static const TResponseTableFor<W> table(
      TMDIMatrix::Table(),
      {Command(kContextHelp, &W::CmHelp), Command(kOptions, &W::CmOptions),
       CommandRange(kOrderColumns, kOrderRows, &W::CmOrder), CommandRange(kPopupOrder, kPopupOrder, &W::CmOrder),
       CommandEnabler(kOrderColumns, &W::CeOrder), CommandEnabler(kOrderRows, &W::CeOrder),
       CommandEnabler(kPopupOrder, &W::CeOrder), Command(kExportReferentRates, &W::CmExportReferentRates),
       CommandEnabler(kExportReferentRates, &W::CeExportReferentRates)});
  return table;
}

// Counts the slots with a nonzero entry, hidden kinds (1) as well as shown ones (2): entries of 2
// at slot 0 and 1 at slot 8 give 1 + 2 = 3.
int TMDIIncidenceMatrix::GetNumStatistics() const {
  int count = 0;
  for (size_t slot = 0; slot < display_.size(); ++slot) {
    if (display_[slot] != 0) {
      count += slot == 2 || slot == 8 ? 2 : 1;
    }
  }
  return count;
}

// Each kind counts on its own for the whole process; the increment comes first, so the first
// window of a kind gets 1.
int32_t TMDIIncidenceMatrix::NextWindowNumber() {
  return IsFrequency() ? ++frequencyWindows : ++rateWindows;
}

std::string TMDIIncidenceMatrix::GetFileFilter() const {
  return IsFrequency() ? "Frequency Matrix Files (*.vfm)|*.vfm|" : "Rate Matrix Files (*.vim)|*.vim|";
}

std::string TMDIIncidenceMatrix::GetDefaultExtension() const {
  return IsFrequency() ? "vfm" : "vim";
}

// The base set-up runs before the lines are sized and filled, and the fit comes last because it
// needs the grid together with the final line heights.
void TMDIIncidenceMatrix::SetupWindow() {
  const int lines = CountTextLines(GetInformation(-1));
  TMDIMatrix::SetupWindow();
  Client().SetHeaderLines(lines, !GetTitle().empty(), Grid().GetShowFlags());
  SetupHeaderFooter();
  Client().FitWindowToGrid();
}

// The rate and frequency matrices have one information text for every page.
void TMDIIncidenceMatrix::SetupHeaderFooter() {
  const std::string title = PageTitle(GetCurrentPage());
  const std::string information = GetInformation(-1);
  Client().TitleStatic().SetText(title);
  Client().FootnoteStatic().SetText(information);
  Client().ShowTitles(TitlesShown() && !title.empty());
  Client().ShowFootnotes(FootnotesShown() && !information.empty());
}

// columns outlives the export because the exporter gets a pointer to the formats it holds;
// cancelling the column dialog ends the export before RunExport starts.
bool TMDIIncidenceMatrix::Export(const TExportSettings& settings, const TMatrixExportRequest& request) {
  std::unique_ptr<TExportColumnDlg> columns;
  if (settings.GetColumnVars()) {
    columns = std::make_unique<TExportColumnDlg>(this, Matrix(), Session());
    if (columns->Execute() != IDOK) {
      return false;
    }
  }
  return RunExport([&](QmProgressInterface& progress) {
    return ExportMatrix(progress, Matrix(), settings, Session(), request.dataFile.c_str(),
                        request.dictionaryFile.c_str(), request.sasFile.c_str(), request.title.c_str(),
                        request.flagsShown, columns != nullptr ? &columns->GetFormats() : nullptr);
  });
}

void TMDIIncidenceMatrix::CmOptions() {
  // The dialog reports through this flag whether the statistics changed, and the second step reads
  // it; both steps capture it by reference, so it has to live until RunOptions returns.
  bool statisticsChanged = false;
  RunOptions(
      [&] {
        TIncidenceOptionsDialog dialog(this, Matrix(), Session(), display_, &statisticsChanged,
                                       IsFrequency() ? "MatrixFreqOptionsBox" : "MatrixOptionsBox");
        return dialog.Execute() == IDOK && dialog.IsChanged();
      },
      [&] { ApplyOptions(statisticsChanged); });
}

// Rows: the empty ones (test columns: the counts, 0x200) and the rate (0x40), PC (0x1000) and APC (0x2000) rows by
// the flag word; columns: the statistics whose table entry is 1.
void TMDIIncidenceMatrix::ApplyOptions(bool statisticsChanged) {
  const uint16_t flags = Matrix().GetFlags();
  // This step decides the rows' base visibility, so the hiding by kind below has to follow it or
  // could be undone.
  if ((flags & 0x100) != 0) {
    HideRowsEmptyOnEveryPage(0x200);
  } else {
    ShowRowsOfCurrentPage();
  }
  VellMatrix2& page = *Matrix().GetPage(GetCurrentPage());
  for (int32_t row = 0; row < page.GetNumRowLabels(); ++row) {
    QmMatrixLabel& label = *page.GetRowLabel(row);
    const uint32_t bits = label.GetFlags();
    // Option word and label bits number the kinds differently: 0x200 in flags goes with 0x40 in
    // the label, 0x2000 with 0x1000 and 0x4000 with 0x2000.
    if (((flags & 0x200) != 0 && (bits & 0x40) != 0) || ((flags & 0x2000) != 0 && (bits & 0x1000) != 0) ||
        ((flags & 0x4000) != 0 && (bits & 0x2000) != 0)) {
      SetHidden(label, true);
    }
  }
  ShowPage();
  if (statisticsChanged) {
    uint32_t all = 0;
    for (const uint32_t bit : kStatisticBits) {
      all |= bit;
    }
    // The statistic columns come back first, by the union of the bits (0x3CFC0), so that a kind
    // whose entry went from 1 to 2 reappears; then the kinds still at 1 are hidden again.
    Grid().ShowAllHiddenCols(-1, all);
    for (size_t slot = 0; slot < kStatisticBits.size(); ++slot) {
      if (display_[slot] == 1) {
        Grid().HideCols(kStatisticBits[slot]);
      }
    }
    Grid().Invalidate(true);
  }
}

bool TMDIIncidenceMatrix::OrdersColumns(uint32_t id) const {
  if (id != kPopupOrder) {
    return id == kOrderColumns;
  }
  // The popup command follows the selection: one selected column label is enough to order columns,
  // none means rows.
  const QmTableDesc& page = Grid().Layout().GetPage();
  for (int32_t col = 0; col < page.GetNumColLabels(); ++col) {
    if ((page.GetColLabel(col)->GetFlags() & kLabelSelected) != 0) {
      return true;
    }
  }
  return false;
}

int TMDIIncidenceMatrix::OrderLevels(bool columns) const {
  if (Matrix().GetNumPages() == 0) {
    return 0;
  }
  const VellMatrix2& first = *Matrix().GetPage(0);
  const int levels = (columns ? first.GetColLevels() : first.GetRowLevels())->GetNumLabels();
  // With several statistics the last column level holds them and is left out: three levels give 2.
  // A matrix without pages gave 0 above, which keeps the command disabled.
  return columns && GetNumStatistics() > 1 ? levels - 1 : levels;
}

void TMDIIncidenceMatrix::CeOrder(TCommandEnabler& enabler) {
  enabler.Enable(OrderLevels(OrdersColumns(enabler.GetId())) > 1);
}

// A new order rearranges the shown page's levels (the statistics level of several statistics stays last) and
// sorts its labels; the page is reloaded after every OK.
void TMDIIncidenceMatrix::CmOrder(uint32_t id) {
  try {
    const bool columns = OrdersColumns(id);
    const int count = OrderLevels(columns);
    std::vector<int16_t> order;
    if (TOrderLevelDialog(this, *Matrix().GetPage(0), order, count, !columns).Execute() != IDOK) {
      return;
    }
    bool identity = true;
    for (int i = 0; i < count; ++i) {
      identity = identity && order[static_cast<size_t>(i)] == i;
    }
    if (!identity) {
      if (columns && GetNumStatistics() > 1) {
        // The fixed statistics level goes behind the chosen ones: with count 2 and a choice of 1,
        // 0 the list becomes 1, 0, 2, -1. The entry at count is overwritten, so order must already
        // hold count + 1 entries.
        order[static_cast<size_t>(count)] = static_cast<int16_t>(count);
        order.push_back(-1);
      }
      QmTableDesc& page = Grid().Layout().GetPage();
      if (columns) {
        page.RearrangeColLevels(order.data());
        page.SortCols();
      } else {
        page.RearrangeRowLevels(order.data());
        page.SortRows();
      }
    }
    Grid().MatrixReplace(GetCurrentPage());
  } catch (QmException& exception) {
    exception.AddCallpath("CmOrder()", GetClassName());
    ShowExceptionDialog(this, exception);
  }
}

void TMDIIncidenceMatrix::CeExportReferentRates(TCommandEnabler& enabler) {
  enabler.Enable(!IsFrequency() && Session().GetParameter(rate_parameters::kMpSirReferentRates) != 0);
}

// The table's ID is the time in seconds (from 50000 on), raised past the tables the folder already holds; the
// folder's database.ini, the catalogue and the preferences change only after the table was written.
void TMDIIncidenceMatrix::CmExportReferentRates() {
  try {
    const char* title = Session().GetNumTitleLines() > 0 ? Session().GetTitleLine(0) : nullptr;
    TExportMPSIRRateDialog dialog(this, title, nullptr);
    const int answer = dialog.Execute();
    if (TApplication* app = GetApplication(); app != nullptr && app->GetMainWindow() != nullptr) {
      app->GetMainWindow()->UpdateWindow();
    }
    if (answer != IDOK || ReportFileChanged("Export")) {
      return;
    }
    std::string folder = dialog.GetDataLocation().GetCString();
    // File names are appended to the folder directly, and the preferences later compare it as
    // text, so its ending is settled here.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
      folder += '/';
    }
    if (HoldsSuppliedDatabases(folder)) {
      MessageBox(kSuppliedLocationText, kMPSIRRatesCaption, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    auto id = static_cast<int32_t>(std::time(nullptr));
    // A clock value of 1200 becomes 51200, above the range of the supplied tables; the loop then
    // steps past ids whose file exists.
    if (id < kFirstUserTableId) {
      id += kFirstUserTableId;
    }
    while (QmIOInterface::Exists(ReferentRateTablePath(folder, id).c_str())) {
      ++id;
    }
    const std::string table = ReferentRateTablePath(folder, id);
    const bool written = RunExport([&](QmProgressInterface& progress) {
      return ExportMPSIRRates(
          progress,
          [this](const char* text, const char* caption) { MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION); },
          Matrix(), Session(), table.c_str());
    });
    // An export that answers false stops here, so no catalogue entry is made for its table.
    if (!written) {
      return;
    }
    RegisterReferentRateTable(folder, dialog.GetTitle().GetCString(), id, Session());
    AnnounceReferentRates(folder, id);
  } catch (QmException& exception) {
    exception.AddCallpath("CmExportReferentRates()", GetClassName());
    ShowExceptionDialog(this, exception);
  }
}

void TMDIIncidenceMatrix::AnnounceReferentRates(const std::string& folder, int32_t id) {
  TObData& catalogue = GetObData();
  if (catalogue.FindLocation(folder.c_str()) < 0) {
    catalogue.AddLocation(folder.c_str());
  }
  const TPreferences preferences;
  int32_t n = 1;
  // Finds the first number that is empty or already holds this folder: with other folders at 1 and
  // 2 and nothing at 3, n is 3. The comparison is exact, so another spelling of the same folder
  // takes a new number.
  for (;; ++n) {
    QmString stored;
    preferences.GetDataLocation(stored, n, false);
    if (stored.IsEmpty() || std::string(stored.GetCString()) == folder) {
      break;
    }
  }
  preferences.SetDataLocation(folder.c_str(), n, true);
  catalogue.VerifyDataLocations(this, true);
  // The session windows are siblings under the same parent and are recognised by their class name;
  // the table id travels in the first message parameter.
  if (TWindow* client = GetParent()) {
    client->ForEach([id](TWindow& child) {
      if (std::string(child.GetClassName()) == "TMDISIRSession") {
        child.SendMessage(WM_REFERENTRATESADDED, static_cast<WPARAM>(id));
      }
    });
  }
}

void TMDIIncidenceMatrix::CmHelp() {
  ShowHelpTopic(this, IsFrequency() ? "Frequency_Results_Matrix" : "Rate_Results_Matrix");
}

void TMDIIncidenceMatrix::EvHelp(const THelpInfo&) {
  CmHelp();
}
