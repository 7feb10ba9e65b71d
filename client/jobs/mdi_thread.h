// The job windows. A job window is an MDI child whose client is the job status panel (TJobStatusDialog); it runs
// one job (client/jobs/job.h) on a worker thread and shows its progress in the panel. TLocalThread computes the
// session in this process, TServerThread submits it to the remote server; TMDIThread is what they share.
//
// Set-up numbers the job ("Job-1", "Job-2" ... whatever the kinds), fills the panel and starts the worker. The worker
// tells the window through its handle: progress records are sent (WM_USER+1, the worker waits until the panel shows
// them), the coming result of a server job is sent (WM_USER+5, Finish Offline then ends), and the end is posted with
// the completion code (WM_USER+2). At the end the panel's Cancel becomes "Close"; a success opens the result window
// of the session's kind (marked modified) and closes the job window, a job left to the server closes it, and any
// other end leaves the job window open with its message.
//
// The window has no maximize box and a fixed size; while active it puts its cancel button and a separator into the
// application's tool bar before the help button. Made while the active child is maximised (which it then restores,
// since it cannot be maximised itself), it opens its result maximised, as a window made from that child would open.
// Closing it while the job runs cancels the job and keeps the window until the run ends. GUI thread only, but for the
// job's reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "client/jobs/job_sink.h"
#include "platform/ui/mdi.h"

class ServerComm;
class TGadget;
class TGadgetWindow;
class TJob;
class TJobStatusDialog;
class TSession;

class TMDIThread : public TMDIChild, public TJobSink {
 public:
  ~TMDIThread() override;

  TJob& GetJob() const { return *job_; }
  TJobStatusDialog& GetPanel() const { return *panel_; }
  // "Job-" and the job's number.
  void SetJobCaption();
  // Mode 2 asks the running job to finish offline, any other mode to cancel; true when it was not running.
  bool Stop(int32_t mode);
  // Only a job that no longer runs lets its window close; a running one is cancelled.
  bool CanClose() override;
  // Opens the result window for the output file, by TSession::IsCaseListing of the job's session.
  void CalcLaunchMatrix();

  const char* GetClassName() const override { return "TMDIThread"; }
  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // Makes the job, reporting to the window; called once in the constructor.
  using TJobMaker = std::function<std::unique_ptr<TJob>(TJobSink& sink, const char* title, const TSession& session)>;

  // The window on the MDI client, for the session (copied by the job) started from the session window titled title.
  TMDIThread(TMDIClient& parent, const char* title, const TSession& session, const TJobMaker& makeJob);

  void SetupWindow() override;
  // A window that goes while its job runs cancels it; its gadgets leave the tool bar.
  void CleanupWindow() override;
  void EvMDIActivate(HWND activated, HWND deactivated) override;
  // The smallest size: 317 by 264 pixels times the screen scale.
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  // Close asks the MDI client to close the active child (24339); size and move do nothing.
  void EvSysCommand(uint32_t cmdType, const TPoint& point) override;
  void EvHelp(const THelpInfo& info) override;
  // Result type 0 a matrix, 1 a case-listing table; anything else raises "Unknown matrix type.". A result window
  // that cannot be created goes again, and the output file stays.
  void OpenResult(int32_t resultType);

  // The job's reports, from the worker (or from the window's own thread while the end is shown).
  void ShowProgress(const TJobProgress& progress) override;
  void ReceivingMatrix() override;
  void ShowMessage(const char* text, const char* caption) override;
  void JobEnded(int32_t code) override;

 private:
  TResult EvCalcStatus(WPARAM wParam, LPARAM lParam);
  TResult EvCalcDone(WPARAM wParam, LPARAM lParam);
  TResult EvReceivingMatrix(WPARAM wParam, LPARAM lParam);
  void CmCancel();
  void CeCancel(TCommandEnabler& enabler);
  void CmFinishOffline();
  void CeFinishOffline(TCommandEnabler& enabler);
  void CmHelp();
  // After the run: waits for the worker to end, then closes as the close command does.
  void CloseAfterRun();
  void InsertGadgets();
  void RemoveGadgets();

  TJobStatusDialog* panel_ = nullptr;
  std::unique_ptr<TJob> job_;
  // Owned while not in the tool bar; the bar's while there (then toolBar_ is set).
  std::unique_ptr<TGadget> cancelGadget_;
  std::unique_ptr<TGadget> separatorGadget_;
  TGadget* cancelInBar_ = nullptr;
  TGadget* separatorInBar_ = nullptr;
  TGadgetWindow* toolBar_ = nullptr;
  // The active child was maximised when this window was made: the result opens maximised.
  bool resultMaximized_ = false;
  // Set when the window object goes: the job's reports then reach nothing.
  std::atomic<bool> detached_{false};
};

class TLocalThread : public TMDIThread {
 public:
  TLocalThread(TMDIClient& parent, const char* title, const TSession& session);
};

class TServerThread : public TMDIThread {
 public:
  // On a copy of the data location's server client; offline: the job starts as finish offline.
  TServerThread(TMDIClient& parent, const char* title, const TSession& session, const ServerComm& server, bool offline);
};
