// ui-gallery: opens a sample frame with its tool bar, status bar and a job window running a sample job, the progress
// dialogs, the server login and user-information dialogs, a dialog of lists, trees, check lists and up-down arrows,
// a window drawn with the device context, a layout window with a scrolled table, a result page in the matrix grid,
// a print preview, two tabbed property dialogs (one row that scrolls, rows), a session window with its gadgets in
// the frame's tool bar, the shell's shared boxes, the record grid over the case-listing sample, the find-variable
// dialog and the selection-statement editor, the Data and Output pages of a session dialog and the missing-database
// dialog in its three modes, the Selection page (person selection off and on) and the Table page, the five pages of a
// rate session, and writes a PNG of each into the folder named on the command line (review pictures, not test oracles);
// the matrix properties, export and column-name boxes show the result matrix file named after the folder, when one is.
// On a real display (QT_QPA_PLATFORM=xcb) it also grabs the whole screen.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "apps/ui-gallery/controls_sample.h"
#include "apps/ui-gallery/data_page_sample.h"
#include "apps/ui-gallery/dictionary_sample.h"
#include "apps/ui-gallery/drawing_sample.h"
#include "apps/ui-gallery/kind_windows_sample.h"
#include "apps/ui-gallery/matrix_grid_sample.h"
#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/prev_dialog_sample.h"
#include "apps/ui-gallery/printout_sample.h"
#include "apps/ui-gallery/property_sample.h"
#include "apps/ui-gallery/rate_dialog_sample.h"
#include "apps/ui-gallery/record_grid_sample.h"
#include "apps/ui-gallery/result_window_sample.h"
#include "apps/ui-gallery/scrolling_sample.h"
#include "apps/ui-gallery/selection_table_sample.h"
#include "apps/ui-gallery/session_pages_sample.h"
#include "apps/ui-gallery/session_sample.h"
#include "apps/ui-gallery/shell_boxes_sample.h"
#include "apps/ui-gallery/sir_dialog_sample.h"
#include "apps/ui-gallery/sir_pages_sample.h"
#include "apps/ui-gallery/survival_dialog_sample.h"
#include "apps/ui-gallery/survival_parameters_sample.h"
#include "apps/ui-gallery/table_window_sample.h"
#include "client/jobs/job.h"
#include "client/jobs/job_status_dialog.h"
#include "client/jobs/job_templates.h"
#include "client/jobs/mdi_thread.h"
#include "client/jobs/progress_dialog.h"
#include "client/jobs/progress_templates.h"
#include "client/results/data_mtx.h"
#include "client/server/edit_user_dialog.h"
#include "client/server/login_templates.h"
#include "client/server/session_login_dialog.h"
#include "client/sessionui/common/mdi_session.h"
#include "client/shell/qel_app.h"
#include "engine/catalog/ob_data.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/startup/qm_library.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/preview_win.h"
#include "platform/ui/printer.h"
#include "platform/ui/ui_environment.h"

namespace {

// The gallery's job: it reports one step, then waits until the gallery lets it end as cancelled.
class TGalleryJob final : public TJob {
 public:
  TGalleryJob(TJobSink& sink, const char* title, const TSession& session, const std::atomic<bool>& done)
      : TJob(sink, title, session, true), done_(done) {}
  ~TGalleryJob() override { EndWorker(); }

  void Cancel() override { cancelled_.store(true); }

 protected:
  void CreateCalc() override {}
  void DeleteCalc() override {}
  int32_t Calculate() override {
    SetStatus("Reading records of the case file", 60, 35);
    while (!done_.load() && !cancelled_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return kCancelled;
  }

 private:
  const std::atomic<bool>& done_;
  std::atomic<bool> cancelled_{false};
};

class TGalleryJobWindow : public TMDIThread {
 public:
  TGalleryJobWindow(TMDIClient& client, const TSession& session, const std::atomic<bool>& done)
      : TMDIThread(client, "Rate Session - /data/sample/age-adjusted.vi", session,
                   [&done](TJobSink& sink, const char* title, const TSession& s) {
                     return std::make_unique<TGalleryJob>(sink, title, s, done);
                   }) {}
};

// An age-adjusted rate session of 12 age groups on a linked database.
TSession SampleSession() {
  TSession session(statistic_codes::kAgeAdjustedRates);
  TSessionVar age("Age", TSessionVar::kRow, 12, TSessionVar::kNotSpecial);
  for (int i = 0; i < 12; ++i) {
    age.AddFormat(std::to_string(i).c_str(), std::to_string(i).c_str(), nullptr);
  }
  session.AddVariable(age);
  session.SetDatabase("Sample Registry 1975-2020 - Linked To Deaths");
  return session;
}

void FillCombo(TDialog& dialog, int id, const char* text) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetControlWidget(id));
  combo->addItem(QString::fromUtf8(text));
  combo->setCurrentIndex(0);
}

void Type(TDialog& dialog, int id, const char* text) {
  dialog.SetDlgItemText(id, text);
}

// Answers the tool bar's commands, so that idle enabling shows its buttons enabled. Its preferences (the recent
// files' count) go to a folder of its own.
class TGalleryApp : public TQelApp {
 public:
  TGalleryApp() : TQelApp("Orbalux", "Software\\Qel, Inc.\\Orbalux Gallery", 4) {}

  static const TResponseTable& Table() {
    static const TResponseTableFor<TGalleryApp> table(
        TQelApp::Table(), {CommandRange(1800, 1805, &TGalleryApp::CmAny), Command(24332, &TGalleryApp::CmNone),
                           Command(2103, &TGalleryApp::CmNone)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  void InitMainWindow() override {
    RegisterMenuTemplate({100,
                          {{"&File", 0, {{"&Open...", 24332}, {}, {"E&xit", CM_EXIT}}},
                           {"&Help", 0, {{"Contents and &Index", 2100}, {"Context-&Sensitive Help\tF1", 2103}}}}});
    auto frame = std::make_unique<TDecoratedMDIFrame>("Orbalux 1.0", 100, std::make_unique<TMDIClient>());
    frame->SetMenuDescr(TMenuDescr(100, 1, 0, 0, 0, 0, 1));
    frame->SetIcon(1001);
    auto& bar = frame->Adopt(std::make_unique<TDockableControlBar>(frame.get()));
    for (int command : {1800, 1801, 1802, 1805, 1804, 1803}) {
      bar.Insert(std::make_unique<TButtonGadget>(command, command, TButtonGadget::Command, true));
    }
    bar.Insert(std::make_unique<TSeparatorGadget>(8));
    bar.Insert(std::make_unique<TButtonGadget>(1797, 24332, TButtonGadget::Command, true));
    bar.Insert(std::make_unique<TSeparatorGadget>(8));
    bar.Insert(std::make_unique<TButtonGadget>(2100, 2103, TButtonGadget::Command, true));
    frame->Insert(bar, TDecoratedFrame::Top);
    ToolBar = &bar;
    status_ = &frame->Adopt(std::make_unique<TStatusBar>(frame.get()));
    frame->Insert(*status_, TDecoratedFrame::Bottom);
    SetMainWindow(std::move(frame));
  }

  TStatusBar* status_ = nullptr;

 private:
  void CmAny(uint32_t) {}
  void CmNone() {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: ui-gallery <folder for the PNG files> [result matrix file [rate result file]]\n");
    return 2;
  }
  TUiEnvironment environment(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  QTemporaryDir preferences;
  qputenv("XDG_CONFIG_HOME", preferences.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", preferences.path().toLocal8Bit());
  try {
    QmInitializeLibrary();
    RegisterJobTemplates();
    RegisterProgressTemplates();
    RegisterLoginTemplates();
    RegisterControlsSampleTemplate();
    RegisterPropertySampleTemplates();
    RegisterSessionSampleTemplates();
    TGalleryApp app;
    app.InitInstance();
    auto& frame = static_cast<TDecoratedMDIFrame&>(*app.GetMainWindow());
    frame.MoveWindow(0, 0, 800, 560);
    app.status_->SetText("Ready");
    TMDIClient& client = *frame.GetMDIClient();
    std::atomic<bool> done{false};
    auto& job = client.Adopt(std::make_unique<TGalleryJobWindow>(client, SampleSession(), done));
    job.Create();
    for (int i = 0; i < 2000 && job.GetPanel().GetDlgItemText(103).empty(); ++i) {
      app.PumpWaitingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    TProgressDialog meter(nullptr);
    meter.SetCaption("Saving Matrix");
    meter.Start(false);
    meter.SetText("Writing page 3 of 12");
    meter.SetPercent(25);
    TMultiProgressDialog multiMeter(nullptr);
    multiMeter.SetCaption("Verifying Selected Data Locations");
    multiMeter.Start(false);
    multiMeter.SetText("Verifying Server Databases");
    multiMeter.SetPercent(70);
    multiMeter.SetOverall("obp://server.example.org:2038", 50);

    TSessionLoginDialog login(nullptr, nullptr);
    login.Create();
    FillCombo(login, 100, "obp://server.example.org:2038");
    Type(login, 101, "epidemiologist");
    Type(login, 102, "secret");
    TEditUserDialog user(nullptr);
    user.Create();
    FillCombo(user, 110, "obp://server.example.org:2038");
    Type(user, 111, "epidemiologist");
    Type(user, 114, "secret");
    Type(user, 112, "epidemiologist@registry.example.org");
    TControlsSample controls;
    controls.Create();
    TDrawingSample drawing;
    drawing.Create();
    drawing.GetWidget()->resize(drawing.Attr.W, drawing.Attr.H);
    TScrollingSample scrolling;
    scrolling.Create();
    scrolling.GetWidget()->resize(scrolling.Attr.W, scrolling.Attr.H);
    scrolling.ShowWindow(SW_SHOW);
    TMatrixGridSample grid;
    grid.Create();
    grid.GetWidget()->resize(grid.Attr.W, grid.Attr.H);
    grid.ShowWindow(SW_SHOW);
    grid.Arrange();
    TPrinter printer;
    printer.GetPageSetupData().Orientation = DMORIENT_LANDSCAPE;
    TSamplePrintout printout;
    TPreviewWin preview(nullptr, printer, printout, frame, "Rate Matrix-1  Print Preview", nullptr);
    preview.Create();
    preview.MoveWindow(0, 0, 900, 420);
    preview.ShowWindow(SW_SHOW);
    preview.HandleMessage(WM_COMMAND, CM_PREVTWO);
    const std::unique_ptr<TPropertyDialog> session = OpenSessionLikeSample();
    const std::unique_ptr<TPropertyDialog> rows = OpenRowsSample();
    app.IdleAction(0);
    app.PumpWaitingMessages();
    scrolling.Cells().UpdateWindow();
    grid.Grid().UpdateWindow();
    scrolling.Cells().DrawMarks();
    preview.IdleAction(0);
    app.PumpWaitingMessages();

    bool written = SavePicture(frame.GetWidget()->grab(), folder, "frame.png");
    TObData catalogue;
    TMDISession& sessionWindow = OpenSessionWindowSample(client, catalogue);
    app.IdleAction(0);
    app.PumpWaitingMessages();
    written = SavePicture(frame.GetWidget()->grab(), folder, "session-window.png") && written;
    written = WriteResultWindowPictures(folder, client, frame, argc == 4 ? argv[3] : "") && written;
    written = WriteTableWindowPictures(folder, client, frame) && written;
    written = SavePicture(job.GetWidget()->grab(), folder, "job-window.png") && written;
    written = SavePicture(meter.GetWidget()->grab(), folder, "meter-box.png") && written;
    written = SavePicture(multiMeter.GetWidget()->grab(), folder, "multi-meter-box.png") && written;
    written = SavePicture(login.GetWidget()->grab(), folder, "login.png") && written;
    written = SavePicture(user.GetWidget()->grab(), folder, "edit-user.png") && written;
    written = SavePicture(controls.GetWidget()->grab(), folder, "controls.png") && written;
    written = SavePicture(drawing.GetWidget()->grab(), folder, "drawing.png") && written;
    written = SavePicture(scrolling.GetWidget()->grab(), folder, "scrolling.png") && written;
    written = SavePicture(grid.GetWidget()->grab(), folder, "matrix-grid.png") && written;
    written = SavePicture(preview.GetWidget()->grab(), folder, "preview.png") && written;
    written = SavePicture(session->GetWidget()->grab(), folder, "property-dialog.png") && written;
    written = SavePicture(rows->GetWidget()->grab(), folder, "property-rows.png") && written;
    written = WriteShellBoxPictures(folder, argc == 3 ? argv[2] : "") && written;
    written = WriteRecordGridPictures(folder) && written;
    written = WriteDictionaryPictures(folder) && written;
    written = WriteDataPagePictures(folder) && written;
    written = WriteSessionPagePictures(folder) && written;
    written = WritePrintoutPictures(folder, frame) && written;
    written = WriteSelectionTablePictures(folder) && written;
    written = WriteRateDialogPictures(folder) && written;
    written = WriteKindWindowPictures(folder, frame) && written;
    written = WritePrevDialogPictures(folder, frame) && written;
    written = WriteSurvivalDialogPictures(folder, frame) && written;
    written = WriteSIRDialogPictures(folder, frame) && written;
    written = WriteSIRPagePictures(folder) && written;
    written = WriteSrvParametersPictures(folder) && written;
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
      written = SavePicture(QGuiApplication::primaryScreen()->grabWindow(0), folder, "screen.png") && written;
    }
    sessionWindow.Destroy();
    app.PumpWaitingMessages();
    // The job ends as cancelled, which deletes its output file.
    done.store(true);
    for (int i = 0; i < 5000 && job.GetPanel().GetDlgItemText(IDCANCEL) != "Close"; ++i) {
      app.PumpWaitingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QmShutdownLibrary();
    return written ? 0 : 1;
  } catch (const QmException& e) {
    std::fprintf(stderr, "ui-gallery: %s\n%s\n", e.GetErrorMessage(), e.GetCallpath());
    return 1;
  }
}
