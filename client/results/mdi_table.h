// TMDITable: the MDI child that shows a case listing, one record a row and one field a column, in the record grid
// of its client (TTableClient): the listing of a case-listing table file or the temporary output of a case-listing
// job, and the referent-rate tables of MP-SIR. It refuses to act once another process changed its file, saves the
// listing with its layout (asking before a changed one closes), and works on the grid's columns and rows through
// its menu, its tool-bar buttons and the pop-ups of the grid's headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/results/result_child.h"
#include "client/results/table_client.h"
#include "client/shell/shell_ids.h"
#include "platform/ui/mdi.h"

class QmFile;
class TSession;

// The listing's file and the window's copy of the session: made before the window and its client (whose grid
// reads the file), gone after them.
struct TTableWindowParts {
  TTableWindowParts(const TSession* session, std::unique_ptr<QmFile> file);
  ~TTableWindowParts();
  TTableWindowParts(const TTableWindowParts&) = delete;
  TTableWindowParts& operator=(const TTableWindowParts&) = delete;

  std::unique_ptr<QmFile> file_;
  std::unique_ptr<TSession> session_;
};

class TMDITable : private TTableWindowParts, public TMDIChild {
 public:
  // Commands.
  static constexpr uint32_t kRetrieveSession = 5900;
  static constexpr uint32_t kOptions = 5901;
  static constexpr uint32_t kFont = 5902;
  static constexpr uint32_t kExport = 5903;
  static constexpr uint32_t kProperties = 5904;
  static constexpr uint32_t kRowNumbers = 5905;
  static constexpr uint32_t kSelectAllColumns = 5907;
  static constexpr uint32_t kSelectAllRows = 5908;
  static constexpr uint32_t kCopy = 5909;
  static constexpr uint32_t kAlignLeft = 5911;
  static constexpr uint32_t kAlignCenter = 5912;
  static constexpr uint32_t kAlignRight = 5913;
  static constexpr uint32_t kFormatted = 5915;
  static constexpr uint32_t kUnformatted = 5916;
  static constexpr uint32_t kConverted = 5917;
  static constexpr uint32_t kPopupAutoSize = 5918;
  static constexpr uint32_t kAutoSize = 5919;
  static constexpr uint32_t kLock = 5920;
  static constexpr uint32_t kHide = 5922;
  static constexpr uint32_t kShowAll = 5924;
  static constexpr uint32_t kFilter = 5925;
  static constexpr uint32_t kFind = 5926;
  static constexpr uint32_t kCopySessionInformation = 5214;
  static constexpr uint32_t kFirstHiddenField = 8001;
  static constexpr uint32_t kLastHiddenField = 8026;
  static constexpr uint32_t kContextHelp = CM_HELPCONTEXT;
  static constexpr uint32_t kFrameCopy = 24323;
  static constexpr uint32_t kSave = 24333;
  static constexpr uint32_t kSaveAs = 24334;
  static constexpr uint32_t kPrint = 24337;
  static constexpr uint32_t kCloseChild = 24339;
  static constexpr uint32_t kPrintPreview = 24340;
  static constexpr int kIcon = 2250;
  static constexpr int kSaveBitmap = 1798;
  // The most hidden fields the column pop-up lists.
  static constexpr int kMostListedHidden = 20;
  static constexpr const char* kHelpTopic = "Case_Listing_Results_matrix";
  static constexpr const char* kFileChangedText = kMatrixFileChangedText;

  // The window over file (taken over) with a copy of session (null: a plain data file without one); fileName
  // empty for a job's output, whose file is then deleted with the window unless it is saved.
  TMDITable(TMDIClient& parent, const TSession* session, std::unique_ptr<QmFile> file, const std::string& fileName);
  ~TMDITable() override;

  const char* GetClassName() const override { return "TMDITable"; }
  bool CanClose() override;

  TTableClient& Client() const { return *client_; }
  TDataTable& Grid() const { return client_->Grid(); }
  QmFile& File() const { return *file_; }
  const TSession* Session() const { return session_.get(); }
  const std::string& GetFileName() const { return fileName_; }
  const std::string& GetTempFileName() const { return tempFileName_; }
  int32_t GetWindowNumber() const { return windowNumber_; }
  bool GadgetsShown() const { return gadgets_.IsShown(); }

  // The listing's footnotes and title.
  std::string GetInformation(int32_t page);
  std::string GetTitle();
  // True when the file's time stamp differs from the one stored at opening or saving; with an operation the
  // alert "Unable To " operation is shown first. A window without a file name never reports.
  bool ReportFileChanged(const char* operation);
  // Saves the listing with its layout into fileName and reads it from there afterwards; true on success.
  bool SaveMatrix(const std::string& fileName);
  // The save dialog, then SaveMatrix; true when a file was chosen and saved.
  bool SaveMatrixAs();
  // The title and footnote texts into the lines, each shown when it is not empty.
  void SetupHeaderFooter();
  void UpdateCaption();
  // The pop-ups of a right click on a column (row) header.
  void ShowColumnMenu(int32_t position);
  void ShowRowMenu(int32_t row);
  // The fields missing from the column order, in field order.
  std::vector<int32_t> HiddenFields() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void SetupWindow() override;
  void EvMDIActivate(HWND activated, HWND deactivated) override;
  bool EvNCActivate(bool active) override;
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
  TResult EvCommand(uint32_t id, HWND control, uint32_t notifyCode) override;
  void EvHelp(const THelpInfo& info) override;

 private:
  void CreateMenuAndGadgets();
  // The screen point of the pop-ups: the grid's last right click.
  TPoint PopupPoint() const;
  // Whether the window shows a listing with a session of a kind other than the rate kind.
  bool CanFind() const;

  void CmCopy();
  void CmSelectAllColumns();
  void CmSelectAllRows();
  void CmRetrieveSession();
  void CmRowNumbers();
  void CmAlignment(uint32_t id);
  void CmDisplayAs(uint32_t id);
  void CmAutoSize();
  void CmLock();
  void CmHide();
  void CmShowAll();
  void CmInsertHidden(uint32_t id);
  void CmProperties();
  void CmExport();
  void CmFilter();
  void CmFont();
  void CmOptions();
  void CmFind();
  void CmPrint();
  void CmPrintPreview();
  // Print or preview through the installed table printing.
  void RunPrintout(bool preview);
  void CmCopySessionInformation();
  void CmSave();
  void CmSaveAs();
  void CmContextHelp();
  void CeCopy(TCommandEnabler& enabler);
  void CeFind(TCommandEnabler& enabler);
  void CeSession(TCommandEnabler& enabler);
  void CePrinter(TCommandEnabler& enabler);
  void CeRowNumbers(TCommandEnabler& enabler);
  void CeAlignment(TCommandEnabler& enabler);
  void CeDisplayAs(TCommandEnabler& enabler);
  void CePopupAutoSize(TCommandEnabler& enabler);
  void CeFilter(TCommandEnabler& enabler);
  void CeLock(TCommandEnabler& enabler);
  void CeHide(TCommandEnabler& enabler);
  void CeShowAll(TCommandEnabler& enabler);

  TTableClient* client_;
  int32_t windowNumber_ = 0;
  std::string fileName_;
  std::string tempFileName_;
  std::string fileTimeStamp_;
  TChildGadgets gadgets_;
};
