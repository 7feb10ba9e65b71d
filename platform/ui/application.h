// TApplication: the program's application object. It makes the main window (InitMainWindow), runs the message
// loop, idles (the tool bars' command enabling), ends the loop on PostQuitMessage or when the main window ends,
// answers the messages and dropped files the main window does not take, and runs modal loops.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/response_table.h"
#include "platform/ui/win_values.h"

class TDropInfo;
class TFrameWindow;
class TWindow;

class TApplication : public TEventHandler {
 public:
  // One application object at a time; the UI environment must exist.
  explicit TApplication(const std::string& name);
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  static TApplication* Current();
  const std::string& GetName() const { return name_; }

  // InitInstance, then the message loop; answers the quit code. An exception raised by a handler while the loop
  // ran ends the loop and is raised here.
  int Run();
  // Makes the main window (SetMainWindow); nothing by default.
  virtual void InitMainWindow();
  // InitMainWindow, then creates the main window and shows it with nCmdShow. Raises QmException when
  // InitMainWindow made no main window.
  virtual void InitInstance();
  // Called when the loop is about to wait for events: the main window's tool bars ask their command enablers.
  virtual bool IdleAction(long idleCount);
  // Handles every waiting event once, then raises an exception a handler raised meanwhile.
  void PumpWaitingMessages();
  // Ends the message loop (and every modal loop in it) with exitCode; before the loop starts it ends at once.
  void PostQuitMessage(int exitCode);
  // Shows the created window modally and runs a loop until EndModal; answers its result.
  int BeginModal(TWindow& window);
  void EndModal(TWindow& window, int result);

  TFrameWindow* GetMainWindow() const { return mainWindow_.get(); }
  // Replacing a main window first deletes the windows that ended and wait for deletion.
  void SetMainWindow(std::unique_ptr<TFrameWindow> window);
  bool IsMainWindow(const TWindow* window) const;
  // The main window has ended: the loop ends.
  void MainWindowDestroyed();

  // Files dropped on the main window that no window took; nothing by default.
  virtual void EvDropFiles(TDropInfo& dropInfo);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  int nCmdShow = SW_SHOWNORMAL;

 protected:
  // Exit (24310): the main window is asked to close.
  void CmExit();

 private:
  struct Impl;

  std::string name_;
  std::unique_ptr<TFrameWindow> mainWindow_;
  std::unique_ptr<Impl> impl_;
};
