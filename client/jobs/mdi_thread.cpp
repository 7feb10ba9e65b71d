/*
 * Carries one job from its start to its result across two threads. The constructor makes the job
 * with this window as its sink, and SetupWindow starts it. The sink methods turn the worker's
 * reports into window messages, which the Ev handlers take up on the GUI thread; EvCalcDone then
 * opens the result and closes the window. The cancel and offline commands and CanClose all go
 * through Stop, which only asks: the destructor is what waits for the run. Both sides test
 * detached_, so nothing reaches the panel once destruction has begun.
 */
#include "client/jobs/mdi_thread.h"

#include <chrono>
#include <string>
#include <thread>

#include "client/jobs/job.h"
#include "client/jobs/job_ids.h"
#include "client/jobs/job_status_dialog.h"
#include "client/jobs/local_job.h"
#include "client/jobs/server_job.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_ids.h"
#include "client/shell/shell_windows.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "platform/ui/application.h"
#include "platform/ui/cursor.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/modal_host.h"

namespace {

constexpr const char* kHelpTopic = "Job_Status_Window";
constexpr int kMinimumWidth = 317;
constexpr int kMinimumHeight = 264;

}  // namespace

TMDIThread::TMDIThread(TMDIClient& parent, const char* title, const TSession& session, const TJobMaker& makeJob)
    : TMDIChild(parent, "", std::make_unique<TJobStatusDialog>(nullptr), true),
      cancelGadget_(std::make_unique<TButtonGadget>(CM_JOBCANCEL, CM_JOBCANCEL, TButtonGadget::Command, false)),
      separatorGadget_(std::make_unique<TSeparatorGadget>(8, 0, true)) {
  // Read before this window exists on the screen and can become the active child itself.
  const TMDIChild* active = parent.GetActiveMDIChild();
  resultMaximized_ = active != nullptr && active->IsZoomed();
  panel_ = static_cast<TJobStatusDialog*>(GetClientWindow());
  Attr.Style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
  SetMenuDescr(TMenuDescr("ThreadMenu", 0, 1, 0, 1, 1, 0));
  SetIcon(kJobIcon);
  job_ = makeJob(*this, title, session);
}

TMDIThread::~TMDIThread() {
  // Set before the job is stopped, so a report that starts from here on returns at once instead of
  // sending to a window that is going.
  detached_.store(true);
  if (job_->IsRunning()) {
    // A report the worker is sending waits for this thread: let it through (it reaches nothing now) until the
    // cancelled run has ended.
    job_->Stop(0);
    while (job_->IsRunning()) {
      if (TApplication* application = TApplication::Current()) {
        try {
          application->PumpWaitingMessages();
        } catch (...) {
          // The window is going; what failed elsewhere meanwhile cannot be told from here.
        }
      }
      // Pumping does not block when no message waits; the pause keeps this loop from using a whole
      // processor.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The job reports to this window, so it is deleted while the window's members still exist.
  job_.reset();
  RemoveGadgets();
}

const TResponseTable& TMDIThread::Table() {
  using T = TMDIThread;
  static const TResponseTableFor<T> table(
      TMDIChild::Table(),
      {Message(WM_JOBSTATUS, &T::EvCalcStatus), Message(WM_JOBDONE, &T::EvCalcDone),
       Message(WM_JOBRECEIVING, &T::EvReceivingMatrix), Command(CM_JOBCANCEL, &T::CmCancel, &T::CeCancel),
       Command(CM_JOBFINISHOFFLINE, &T::CmFinishOffline, &T::CeFinishOffline), Command(CM_HELPCONTEXT, &T::CmHelp)});
  return table;
}

void TMDIThread::SetupWindow() {
  TMDIChild::SetupWindow();
  // The panel is filled before the worker starts, which then owns the session until it ends.
  panel_->ShowFinishOffline(job_->OffersFinishOffline());
  panel_->SetDescription(job_->GetTitle(), job_->GetSession());
  {
    TWaitCursor wait;
    job_->Start();
  }
  SetJobCaption();
}

void TMDIThread::CleanupWindow() {
  // Only asks the run to end and does not wait: the destructor does that, with the messages still
  // pumped.
  if (job_->IsRunning()) {
    job_->Stop(0);
  }
  RemoveGadgets();
  TMDIChild::CleanupWindow();
}

void TMDIThread::SetJobCaption() {
  SetCaption("Job-" + std::to_string(job_->GetJobNumber()));
}

bool TMDIThread::Stop(int32_t mode) {
  TWaitCursor wait;
  return job_->Stop(mode);
}

bool TMDIThread::CanClose() {
  return Stop(0);
}

void TMDIThread::EvMDIActivate(HWND activated, HWND deactivated) {
  TMDIChild::EvMDIActivate(activated, deactivated);
  if (activated != GetHandle()) {
    RemoveGadgets();
    return;
  }
  InsertGadgets();
  // An MDI client passes the maximized state on to the child it activates, so this window can find
  // itself zoomed although it has no maximize box. It then asks the client to restore it.
  if (IsZoomed() && GetParent() != nullptr) {
    GetParent()->Invalidate();
    GetParent()->HandleMessage(WM_MDIRESTORE, reinterpret_cast<WPARAM>(GetHandle()));
  }
}

void TMDIThread::InsertGadgets() {
  TQelApp* application = GetQelApp();
  TGadgetWindow* bar = application != nullptr ? application->ToolBar : nullptr;
  // A set toolBar_ means the bar already owns both gadgets and the members are empty, so a second
  // activation must not insert again.
  if (bar == nullptr || toolBar_ != nullptr) {
    return;
  }
  TGadget* help = bar->GadgetWithId(kHelpGadget);
  cancelInBar_ = &bar->Insert(std::move(cancelGadget_), TGadgetWindow::Before, help);
  // Inserted second and also before help, it lands between the two: cancel, separator, help.
  separatorInBar_ = &bar->Insert(std::move(separatorGadget_), TGadgetWindow::Before, help);
  toolBar_ = bar;
  bar->LayoutSession();
  bar->Invalidate();
}

// Takes both gadgets back into the owning members, ready for the next activation. Deactivation,
// CleanupWindow and the destructor all call it; whichever comes after the first finds toolBar_
// null and does nothing.
void TMDIThread::RemoveGadgets() {
  if (toolBar_ == nullptr) {
    return;
  }
  cancelGadget_ = toolBar_->Remove(*cancelInBar_);
  separatorGadget_ = toolBar_->Remove(*separatorInBar_);
  cancelInBar_ = nullptr;
  separatorInBar_ = nullptr;
  toolBar_->LayoutSession();
  toolBar_->Invalidate();
  toolBar_ = nullptr;
}

void TMDIThread::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TMDIChild::EvGetMinMaxInfo(info);
  // Truncated to whole pixels: at a scale of 1.5 the width 475.5 becomes 475 and the height is
  // 396.
  info.ptMinTrackSize.x = static_cast<int>(kMinimumWidth * ScreenScale);
  info.ptMinTrackSize.y = static_cast<int>(kMinimumHeight * ScreenScale);
}

void TMDIThread::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  // Windows uses the low four bits of a system command itself, so they are masked off: 0xF063
  // still counts as SC_CLOSE, 0xF060.
  if ((cmdType & 0xFFF0) == SC_CLOSE) {
    if (GetParent() != nullptr) {
      GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(CM_CLOSECHILD), 0), 0);
    }
  } else if (cmdType != SC_SIZE && cmdType != SC_MOVE) {
    TMDIChild::EvSysCommand(cmdType, point);
  }
}

void TMDIThread::EvHelp(const THelpInfo&) {
  CmHelp();
}

void TMDIThread::CmHelp() {
  ShowHelpTopic(this, kHelpTopic);
}

void TMDIThread::CmCancel() {
  Stop(0);
}

void TMDIThread::CeCancel(TCommandEnabler& enabler) {
  enabler.Enable(job_->IsRunning());
}

void TMDIThread::CmFinishOffline() {
  Stop(2);
}

void TMDIThread::CeFinishOffline(TCommandEnabler& enabler) {
  enabler.Enable(job_->OffersFinishOffline() && job_->IsRunning());
}

// Must be sent, not posted: the message carries only the record's address, which stays valid
// because the worker is held here until EvCalcStatus has returned.
void TMDIThread::ShowProgress(const TJobProgress& progress) {
  if (!detached_.load()) {
    ::SendMessage(GetHandle(), WM_JOBSTATUS, 0, reinterpret_cast<LPARAM>(&progress));
  }
}

void TMDIThread::ReceivingMatrix() {
  if (!detached_.load()) {
    ::SendMessage(GetHandle(), WM_JOBRECEIVING, 0, 0);
  }
}

void TMDIThread::ShowMessage(const char* text, const char* caption) {
  if (!detached_.load()) {
    ::MessageBox(this, text, caption, MB_ICONEXCLAMATION | MB_OK);
  }
}

// Must be posted, not sent: EvCalcDone may join the worker, and a worker still waiting for its own
// message to be answered would never end.
void TMDIThread::JobEnded(int32_t code) {
  if (!detached_.load()) {
    ::PostMessage(GetHandle(), WM_JOBDONE, static_cast<WPARAM>(static_cast<uint32_t>(code)), 0);
  }
}

TResult TMDIThread::EvCalcStatus(WPARAM, LPARAM lParam) {
  // Tested again on this side, for the worker may have passed its own test just before the
  // destructor set the flag.
  if (!detached_.load()) {
    panel_->ShowStatus(*reinterpret_cast<const TJobProgress*>(lParam));
  }
  return 0;
}

TResult TMDIThread::EvReceivingMatrix(WPARAM, LPARAM) {
  if (!detached_.load()) {
    if (TWindow* finishOffline = panel_->ChildWithId(106)) {
      finishOffline->EnableWindow(false);
    }
  }
  return 0;
}

TResult TMDIThread::EvCalcDone(WPARAM wParam, LPARAM) {
  if (detached_.load()) {
    return 0;
  }
  // Undoes the casts of JobEnded. A code of -1 travels as 0xFFFFFFFF, without sign extension in a
  // 64-bit WPARAM, and comes back as -1.
  const auto code = static_cast<int32_t>(static_cast<uint32_t>(wParam));
  MessageBeep(MB_OK);
  TWaitCursor wait;
  panel_->SetDone();
  try {
    switch (code) {
      case TJob::kSuccess:
        // Comes before the closing: if the result cannot be opened, the QmException skips
        // CloseAfterRun and the window stays to show the error.
        CalcLaunchMatrix();
        CloseAfterRun();
        break;
      case TJob::kNothingToShow:
        job_->CalcDone(code);
        CloseAfterRun();
        break;
      default:
        job_->CalcDone(code);
        if (code == TJob::kLibraryException) {
          // The progress record holds the message's first 99 characters; the panel shows it whole.
          panel_->ShowOperation(TJob::ErrorText(job_->GetFailure()));
        }
        break;
    }
  } catch (const QmException& e) {
    panel_->ShowOperation(TJob::ErrorText(e));
  }
  return 0;
}

void TMDIThread::CloseAfterRun() {
  // The worker may still be on its way out when its posted message arrives; once it is joined, the
  // closing does not meet a running job.
  job_->Join();
  CloseWindow();
}

void TMDIThread::CalcLaunchMatrix() {
  OpenResult(job_->GetSession().IsCaseListing());
}

void TMDIThread::OpenResult(int32_t resultType) {
  const TSession& session = job_->GetSession();
  const char* output = job_->GetOutputName().GetCString();
  auto& client = static_cast<TMDIClient&>(*GetParent());
  const auto show = [this](TMDIChild& window) {
    try {
      if (resultMaximized_) {
        window.OpenMaximized();
      }
      window.Create();
      window.ShowWindow(SW_SHOW);
    } catch (...) {
      // Takes the unfinished window away; the exception goes on to EvCalcDone, which shows a
      // QmException's text in the panel.
      window.Destroy();
      throw;
    }
  };
  if (resultType == 0) {
    // A case-listing session has no matrix to show. Returning without an exception lets EvCalcDone
    // close the job window as after any success.
    if (session.GetSessionType() == TSession::kCaseListing) {
      return;
    }
    auto matrix = std::make_unique<VellMatrix3>();
    {
      QmIO stream(output, QM_IO_READ);
      matrix->Read(stream);
    }
    // Taken before the move empties the pointer, since SetTempFile needs the matrix after the
    // window has taken it over.
    VellMatrix3& result = *matrix;
    TMDIChild& window = GetShellWindows().MakeMatrixWindow(client, session, std::move(matrix), "");
    show(window);
    // The window's matrix deletes the file with itself once it was shown.
    result.SetTempFile(output);
    GetShellWindows().SetModified(window);
  } else if (resultType == 1) {
    QmIniFile descriptor;
    int32_t dataOffset = 0;
    {
      QmIO stream(output, QM_IO_READ);
      descriptor.ReadBinary(stream);
      // The descriptor lies at the front of the file and the table's data follows it, so the
      // position after reading is the data's offset: a descriptor of 512 bytes gives 512. It has
      // to be asked for while the stream is open.
      dataOffset = static_cast<int32_t>(stream.Tell());
    }
    auto table = std::make_unique<CBFFile>();
    table->Open(dataOffset, output, QM_IO_READ, &descriptor);
    show(GetShellWindows().MakeTableWindow(client, &session, std::move(table), ""));
  } else {
    QmException::Throw("Unknown matrix type.", "CalcLaunchMatrix");
  }
}

TLocalThread::TLocalThread(TMDIClient& parent, const char* title, const TSession& session)
    : TMDIThread(parent, title, session, [](TJobSink& sink, const char* t, const TSession& s) {
        return std::make_unique<TLocalJob>(sink, t, s);
      }) {}

// The maker may hold server by reference because the base constructor calls it before this
// constructor returns.
TServerThread::TServerThread(TMDIClient& parent, const char* title, const TSession& session, const ServerComm& server,
                             bool offline)
    : TMDIThread(parent, title, session, [&server, offline](TJobSink& sink, const char* t, const TSession& s) {
        return std::make_unique<TServerJob>(sink, t, s, server, offline);
      }) {}
