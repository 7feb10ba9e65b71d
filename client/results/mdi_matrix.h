// TMDIMatrix: the MDI child that shows one result matrix with the session that made it, one page at a time, and the
// base of the four result windows (rate and frequency, survival, MP-SIR, prevalence). Its client is a
// TMatrixClient (title, grid, footnotes). It pages, copies pages to the clipboard, saves the matrix file (asking
// before a changed result closes), exports as text through its kind's exporter, sets the grid's font, the number
// filter of a column and locked columns and rows, and prints, previews and copies its session information through
// the installed TResultPrinting. While it is the active child its buttons and the page selector sit in the frame's
// tool bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "client/results/matrix_client.h"
#include "client/results/result_child.h"
#include "client/shell/shell_ids.h"
#include "engine/session/session.h"
#include "platform/ui/mdi.h"

class QmMatrixLabel;
class QmNumberFilter;
class QmProgressInterface;
class TComboBoxAsGadget;
class TExportSettings;
class VellMatrix3;

// What a kind's exporter is handed: the names the export dialog chose and the title text.
struct TMatrixExportRequest {
  std::string dataFile;
  std::string dictionaryFile;
  std::string sasFile;
  std::string title;
  // The grid shows footnote symbols.
  bool flagsShown = true;
};

// The matrix and the window's copy of the session: made before the window and its client (whose grid shows the
// matrix), gone after them.
struct TMatrixWindowParts {
  TMatrixWindowParts(const TSession& session, std::unique_ptr<VellMatrix3> matrix);
  ~TMatrixWindowParts();
  TMatrixWindowParts(const TMatrixWindowParts&) = delete;
  TMatrixWindowParts& operator=(const TMatrixWindowParts&) = delete;

  TSession session_;
  std::unique_ptr<VellMatrix3> matrix_;
};

class TMDIMatrix : private TMatrixWindowParts, public TMDIChild {
 public:
  // Commands and controls.
  static constexpr uint32_t kFirstPage = 5201;
  static constexpr uint32_t kPreviousPage = 5202;
  static constexpr uint32_t kNextPage = 5203;
  static constexpr uint32_t kLastPage = 5204;
  static constexpr uint32_t kOptions = 5205;
  static constexpr uint32_t kFont = 5206;
  static constexpr uint32_t kRetrieveSession = 5208;
  static constexpr uint32_t kExportText = 5209;
  static constexpr uint32_t kProperties = 5210;
  static constexpr uint32_t kCopyCell = 5211;
  static constexpr uint32_t kCopyPage = 5212;
  static constexpr uint32_t kCopyAllPages = 5213;
  static constexpr uint32_t kCopySessionInfo = 5214;
  static constexpr uint32_t kSelectAllColumns = 5215;
  static constexpr uint32_t kSelectAllRows = 5216;
  static constexpr uint32_t kExportReferentRates = 5217;
  static constexpr uint32_t kOrderColumns = 5221;
  static constexpr uint32_t kOrderRows = 5222;
  static constexpr uint32_t kFilter = 5225;
  static constexpr uint32_t kLock = 5240;
  static constexpr uint32_t kPopupOrder = 5250;
  static constexpr uint32_t kPopupFilter = 5251;
  static constexpr uint32_t kPopupLock = 5253;
  static constexpr uint32_t kSelectAllKey = 5907;
  static constexpr uint32_t kCopyKey = 5909;
  static constexpr uint32_t kContextHelp = CM_HELPCONTEXT;
  static constexpr uint32_t kSave = 24333;
  static constexpr uint32_t kSaveAs = 24334;
  static constexpr uint32_t kPrint = 24337;
  static constexpr uint32_t kCloseChild = 24339;
  static constexpr uint32_t kPrintPreview = 24340;
  static constexpr int kPageSelector = 300;
  static constexpr int kSaveBitmap = 1798;
  // The page selector's size (the list open), before the screen scale.
  static constexpr int kSelectorWidth = 280;
  static constexpr int kSelectorHeight = 200;
  // From this many pages on the selector is filled under a progress dialog.
  static constexpr int32_t kSelectorProgressPages = 101;
  // Reading the page names reports often; its dialog moves at most this often.
  static constexpr std::chrono::milliseconds kSelectorProgressInterval{50};
  // Where the copies of all pages are.
  static constexpr const char* kWritingPage = "Writing page %d of %d";

  // The window over matrix (taken over) and a copy of session; fileName empty for a result never saved.
  TMDIMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
             const std::string& fileName);
  ~TMDIMatrix() override;

  const char* GetClassName() const override { return "TMDIMatrix"; }
  bool CanClose() override;

  TMatrixClient& Client() const { return *client_; }
  TDataMtx& Grid() const { return client_->Grid(); }
  VellMatrix3& Matrix() const { return *matrix_; }
  const TSession& Session() const { return session_; }
  const std::string& GetFileName() const { return fileName_; }
  int32_t GetCurrentPage() const { return currentPage_; }
  int32_t GetWindowNumber() const { return windowNumber_; }
  bool GadgetsShown() const { return gadgets_.IsShown(); }
  TComboBoxAsGadget& PageSelector() const { return *selector_; }

  // Shows the current page; the page set by SetCurrentPage first.
  void ShowPage();
  void GoToPage(int32_t page);
  // Saves into fileName (a result's own file or a new one); true on success. Without targetHeader an existing file
  // of that name is replaced as if it were not there.
  bool SaveMatrix(const std::string& fileName, bool targetHeader = true);
  // The save dialog of the kind, then SaveMatrix; true when a file was chosen and saved.
  bool SaveMatrixAs();
  // Fills the page selector with the page names, afresh (the first activation does it).
  void FillPageSelector();
  // The text of one page, as Copy Page puts it on the clipboard (all: as each page of Copy All Pages).
  void WritePageCopy(std::ostream& out, int32_t page, bool all);

  // The page's information text (negative: the current page); by default the matrix's.
  virtual std::string GetInformation(int32_t page);
  // The matrix's title text.
  virtual std::string GetTitle();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // Increments the kind's window counter and answers it.
  virtual int32_t NextWindowNumber() = 0;
  // Fills the title and footnote lines of the current page and sizes them.
  virtual void SetupHeaderFooter() = 0;
  virtual std::string GetFileFilter() const = 0;
  virtual std::string GetDefaultExtension() const = 0;
  // Exports the matrix as text files with the export settings; true when the export ran to its end.
  virtual bool Export(const TExportSettings& settings, const TMatrixExportRequest& request) = 0;

  void SetupWindow() override;
  void EvMDIActivate(HWND activated, HWND deactivated) override;
  bool EvNCActivate(bool active) override;
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
  TResult EvCommand(uint32_t id, HWND control, uint32_t notifyCode) override;

  // True (after the alert "Unable To " operation) when another process changed the matrix file; the matrix is
  // then read-only.
  bool ReportFileChanged(const std::string& operation);
  // Opens the page reading; opened tells whether this call did. False after the alert.
  bool OpenMatrixForRead(const std::string& operation, bool& opened);
  bool TitlesShown() const;
  bool FootnotesShown() const;
  // 0 when no column label of the page has any of bits; 1 when every one that has them is hidden; else 2.
  int32_t GetLabelFlagState(uint32_t bits, int32_t page);
  // The lines of text (split at "\n") that are not empty after trimming.
  static int CountTextLines(const std::string& text);
  // The title and footnote lines of the kinds whose pages have footnotes of their own, sized for the current
  // page's footnotes.
  void SetupPageFootnotes();
  std::string GetPageLabelText(int32_t page);
  // The title of the page: "Page: " and its name in front of the matrix title, on a line of its own.
  std::string PageTitle(int32_t page);
  // Marks the empty rows of the survival and prevalence page kinds.
  void FlagEmptyRows(int32_t page);
  void UpdateCaption();
  // Hides the rows whose test cells (the columns whose labels have one of testBits) hold 0 on every page, and shows
  // the others, on the pages examined and the current one; page labels are usually shared by the pages.
  void HideRowsEmptyOnEveryPage(uint32_t testBits);
  // Shows every row of the current page.
  void ShowRowsOfCurrentPage();
  // Shows (without kLabelHidden) or hides a row or column label.
  static void SetHidden(QmMatrixLabel& label, bool hidden);
  // The frame of the options commands: unless the file changed, run opens the kind's dialog and answers whether it
  // was confirmed with a change; then, with page reading open and the grid marked modified, apply runs, the grid
  // follows the footnote-symbol switch and the title and footnotes are set up again.
  void RunOptions(const std::function<bool()>& run, const std::function<void()>& apply);
  // Runs an exporter under the "Export" progress dialog; its answer.
  bool RunExport(const std::function<bool(QmProgressInterface&)>& exporter);

 private:
  void CreateMenuAndGadgets();
  void ShowGadgets();
  void HideGadgets();
  void CmPage(uint32_t id);
  void CmPageSelected();
  void CmCopyCell();
  void CmCopyKey();
  void CmCopyPage() { CopyPages(false); }
  void CmCopyAllPages() { CopyPages(true); }
  void CopyPages(bool all);
  // All pages onto out under the progress dialog; false when cancelled.
  bool WriteAllPages(std::ostream& out);
  void CmSelectAllColumns();
  void CmSelectAllRows();
  void CmRetrieveSession();
  void CmFont();
  void CmFilter();
  void CmLock();
  void CmExportText();
  void CmProperties();
  // Copy Session Information: the session's information text, as the printer breaks its lines, to the clipboard.
  void CmCopySessionInfo();
  void CmPrint() { PrintMatrix(false); }
  void CmPrintPreview() { PrintMatrix(true); }
  void PrintMatrix(bool preview);
  void CmSave();
  void CmSaveAs() { SaveMatrixAs(); }
  // The header pop-up after a right click on the column (row) headers.
  void OpenPopupMenu(bool columns);
  void CeCopyCell(TCommandEnabler& enabler);
  void CeAllPages(TCommandEnabler& enabler);
  void CeFont(TCommandEnabler& enabler);
  void CeFilter(TCommandEnabler& enabler);
  void CeLock(TCommandEnabler& enabler);
  void CeFirst(TCommandEnabler& enabler);
  void CePrevious(TCommandEnabler& enabler);
  void CeNext(TCommandEnabler& enabler);
  void CeSave(TCommandEnabler& enabler);
  // Print and Print Preview: while the printer can be used.
  void CePrint(TCommandEnabler& enabler);
  void CeSelector(TCommandEnabler& enabler);
  // A survival page's column filter also goes to the same column of the paired page kind.
  void CopyFilterToPairedPage(const QmNumberFilter& filter, int32_t column);

  TMatrixClient* client_;
  int32_t windowNumber_ = 0;
  int32_t currentPage_ = 0;
  std::string fileName_;
  TComboBoxAsGadget* selector_ = nullptr;
  TChildGadgets gadgets_;
};
