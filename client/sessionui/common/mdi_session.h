// TMDISession: the MDI child of an open session and the base of the six session windows. Its client is the
// session's tabbed dialog. It saves the session, asks before a changed session closes, keeps its placement per
// session kind, and while it is active puts its Save, Execute and Dictionary buttons and its data-location combo box
// into the frame's tool bar.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/shell/shell_windows.h"
#include "platform/ui/mdi.h"

class QmException;
class TComboBoxAsGadget;
class TGadget;
class TMDIThread;
class TVELLDialog;

class TMDISession : public TMDIChild, public TSessionWindow {
 public:
  // The combo box's control id: every pick in it arrives as this command.
  static constexpr int kLocationCombo = 300;
  // The menu's and tool bar's Execute and Execute Offline.
  static constexpr uint32_t kExecuteCommand = 5000;
  static constexpr uint32_t kExecuteOfflineCommand = 5001;
  // Posted by a move or size: the current page is selected again.
  static constexpr uint32_t kReselectPageMessage = WM_USER + 56;

  // The window of dialog (the kinds make it on their session first); fileName names the session's file, empty for
  // a new session.
  TMDISession(TMDIClient& client, std::unique_ptr<TVELLDialog> dialog, const std::string& fileName);
  ~TMDISession() override;

  const char* GetClassName() const override { return "TMDISession"; }
  bool CanClose() override;
  void ClearPagesModified() override;

  TVELLDialog& Dialog() const { return *dialog_; }
  const std::string& GetFileName() const noexcept { return fileName_; }
  bool GadgetsShown() const noexcept { return gadgetsShown_; }

  // The save dialog of the session's kind (or of text files); true when a file was chosen and saved.
  bool SaveAs(bool asText);
  // Saves through the dialog; a binary save names the window after the file.
  bool SaveSession(const std::string& fileName, bool asText);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // The box after an offline submission of the given result.
  void ReportOfflineSubmission(int32_t result);
  void SetupWindow() override;
  void EvMDIActivate(HWND activated, HWND deactivated) override;
  void EvWindowPosChanged(const WINDOWPOS& windowPos) override;
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  void EvHelp(const THelpInfo& info) override;

 private:
  TResult EvReselectPage(WPARAM, LPARAM);
  void CmSave();
  void CmSaveAs() { SaveAs(false); }
  void CmExportText() { SaveAs(true); }
  void CmContextHelp();
  // Execute (5000) and Execute Offline (5001): the session rebuilt and checked, then run as a job.
  void CmExecute(uint32_t id);
  void RunSession(bool offline);
  // The calculation's set-up of the copy that runs here (CheckSessionForRun), which reads no record, made on this
  // thread; false, after a box that names what was refused, when it refuses the session. A server's job is set up by
  // the server.
  bool CheckRunSetUp();
  // Creates the job window, which starts the job; a session that the calculation refuses before it starts leaves no
  // job window, and a box names what was refused.
  void StartJob(std::unique_ptr<TMDIThread> job);
  // The box of a refusal ("ALERT:" and its sentence), its trail of calls written to the exception log.
  void ShowRefusal(const QmException& refusal);
  void CmDictionary();
  // Print and Print Preview: the session rebuilt, then printed or previewed; disabled while the printer reports an
  // error.
  void CmPrint() { PrintSession(false); }
  void CmPrintPreview() { PrintSession(true); }
  void PrintSession(bool preview);
  void CePrint(TCommandEnabler& enabler);
  // Execute and Dictionary need a database.
  void CeDatabase(TCommandEnabler& enabler);
  void CeExecuteOffline(TCommandEnabler& enabler);
  // The combo box lists the catalogue's usable locations and shows the session's.
  void FillDataLocations();
  void SelectCurrentLocation();
  void ShowGadgets();
  void HideGadgets();

  TVELLDialog* dialog_;
  bool justActivated_ = false;
  bool reselectPosted_ = false;
  bool gadgetsShown_ = false;
  std::string fileName_;
  // The tool-bar gadgets in their order in the bar; owned here while they are not in the bar.
  std::vector<std::unique_ptr<TGadget>> gadgets_;
  std::vector<TGadget*> gadgetOrder_;
  TComboBoxAsGadget* combo_ = nullptr;
};
