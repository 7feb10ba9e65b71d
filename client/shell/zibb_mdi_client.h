// TZibbMDIClient: the MDI client of the main window. It holds the session, job and result windows and answers the
// main menu's commands that no child answers: new sessions, opening files, closing windows, help and web links,
// preferences, printer set-up, the server user information and login. Creating it completes the program's
// start-up (printer, grid defaults, screen scale, preferences and the catalogue of data locations); before any
// session window opens it makes sure the data locations are usable (CheckDataLocations). Every way of opening a
// file ends in OpenFile (zibb_mdi_client_open.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/mdi.h"

class TSession;
class TShellCatalogUI;
class TShellDatabaseUI;
class TShellStatusGadgets;

class TZibbMDIClient : public TMDIClient {
 public:
  TZibbMDIClient();
  ~TZibbMDIClient() override;

  // Refused while a New command creates its window; otherwise every child is asked, and when all agree the
  // frame's placement is saved.
  bool CanClose() override;

  // Opens the file in the window of its kind, trying a result matrix, a case-listing table or data file, then a
  // session (binary, then its text form); every failure is told in a box of its own. True when a window opened.
  bool OpenFile(const std::string& path);
  bool OpenMatrixFile(const std::string& path);
  bool OpenTableFile(const std::string& path);
  bool OpenSessionFile(const std::string& path, bool extract);
  // Opens a session window of the session's kind, named name (empty: untitled), once the data locations are usable;
  // false when they are not, or when a page that cannot work with the session closed the window as it was made.
  bool CreateSessionWindow(const TSession& session, const std::string& name);
  // The File Open commands: the open dialog with filter index (1 all files ... 8 case listing) and several files.
  void OpenFilesOfKind(int filterIndex);
  void CmImportFromText();

  // Whether the data locations can serve a session window (mpsir: of the MP-SIR kind); may offer the update, the
  // preferences, and verifies the locations.
  bool CheckDataLocations(bool mpsir);
  // Whether a session window is being opened, from the check of the data locations (with its box, the preferences
  // and the verification) until the window is made.
  bool IsOpeningSessionWindow() const noexcept { return openings_ > 0; }
  // Whether no session window is being created (the New Frequency button is enabled).
  bool IsNewEnabled() const;
  // Disables the six New buttons until the program next idles.
  void DisableNewButtons();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void SetupWindow() override;
  void CleanupWindow() override;
  void EvHelp(const THelpInfo& info) override;

 private:
  // Marks a session window's opening for its lifetime; the last to end lets a second start's files follow.
  class TOpening {
   public:
    explicit TOpening(TZibbMDIClient& client);
    ~TOpening();
    TOpening(const TOpening&) = delete;
    TOpening& operator=(const TOpening&) = delete;

   private:
    TZibbMDIClient& client_;
  };

  void CheckStartupPreferences();
  // Runs the preferences dialog; false when it ended with Cancel.
  bool RunPreferences();
  // The update path of the data-location checks: the user chose the update; true when it was downloaded (the
  // program then ends).
  bool DownloadUpdate(int16_t location);
  void NewSession(int32_t kind);
  // Creates, shows and manages a made window; a failure deletes it and passes on.
  void ShowChild(TMDIChild& window);
  // Opens the files chosen in the application's open dialog, with caption for the too-many-files box.
  void OpenChosenFiles(const char* caption);

  void CmNewFreq();
  void CmNewRate();
  void CmNewSurv();
  void CmNewPrev();
  void CmNewSIR();
  void CmNewCase();
  void CmOpenAny();
  void CmOpenFreq();
  void CmOpenRate();
  void CmOpenSurv();
  void CmOpenPrev();
  void CmOpenSIR();
  void CmOpenCase();
  void CmCloseChild();
  void CeCloseChild(TCommandEnabler& enabler);
  void CmPreferences();
  void CmPrintSetup();
  void CmUserInfo();
  void CeUserInfo(TCommandEnabler& enabler);
  void CmLogin();
  void CeLogin(TCommandEnabler& enabler);
  void CmHelpContents();
  void CmHelpContext();
  void CmGettingHelp();
  void CmWebVell();
  void CmWebOrbalux();
  void CmWebPrandel();
  void CmWebTutorials();
  void CmEmailSupport();
  void CmCitations();
  void CmAbout();
  void CmCloseAll();
  void CmMinimizeAll();
  TResult EvOpenRequest(WPARAM wParam, LPARAM lParam);

  std::unique_ptr<TShellCatalogUI> catalogUI_;
  std::unique_ptr<TShellDatabaseUI> databaseUI_;
  std::unique_ptr<TShellStatusGadgets> statusGadgets_;
  // The session windows being opened, nested openings included.
  int openings_ = 0;
};

// The box text of an application printer's error (a PDERR_ code).
const char* PrinterErrorText(int error);
