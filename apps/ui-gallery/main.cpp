// ui-gallery: opens a sample frame with its tool bar, status bar and an MDI child, a dialog made from a template,
// a dialog of lists, trees, check lists and up-down arrows, a window drawn with the device context and the shell's
// shared boxes, and writes a PNG of each into the folder named on the command line (review pictures, not test
// oracles). On a real display (QT_QPA_PLATFORM=xcb) it also grabs the whole screen.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "apps/ui-gallery/controls_sample.h"
#include "apps/ui-gallery/drawing_sample.h"
#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/shell_boxes_sample.h"
#include "library/core/qm_exception.h"
#include "platform/ui/application.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/gadgets.h"
#include "platform/ui/gauge.h"
#include "platform/ui/list_box.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/static_control.h"
#include "platform/ui/ui_environment.h"

namespace {

const TDialogTemplate kSampleJobBox{"SampleJobBox",
                                    "Job",
                                    {200, 120},
                                    kDialogFont,
                                    {{-1, kGroupBox, "Information", {4, 2, 192, 52}},
                                     {-1, kStatic, "Session:", {10, 12, 44, 8}},
                                     {100, kStatic | kNoPrefix, "", {56, 12, 136, 8}},
                                     {-1, kStatic, "Statistic:", {10, 22, 44, 8}},
                                     {101, kStatic | kNoPrefix, "", {56, 22, 136, 16}},
                                     {-1, kStatic, "Database:", {10, 40, 44, 8}},
                                     {102, kStatic | kNoPrefix, "", {56, 40, 136, 8}},
                                     {-1, kStatic, "Current Operation:", {4, 58, 100, 8}},
                                     {103, kStatic | kNoPrefix, "", {4, 68, 192, 8}},
                                     {104, kGauge, "", {4, 78, 192, 8}},
                                     {-1, kStatic, "Overall:", {4, 88, 100, 8}},
                                     {105, kGauge, "", {4, 98, 192, 8}},
                                     {2, kDefPushButton, "Cancel", {75, 108, 50, 12}}}};

const TDialogTemplate kSampleLoginBox{"SampleLoginBox",
                                      "Client-Server Login",
                                      {182, 94},
                                      kDialogFont,
                                      {{-1, kStatic, "&Address:", {6, 8, 50, 8}},
                                       {100, kComboBox | kDropDownList, "", {60, 6, 116, 60}},
                                       {-1, kStatic, "&User Name:", {6, 24, 50, 8}},
                                       {101, kEdit | kBorder | kAutoHScroll, "", {60, 22, 116, 12}},
                                       {-1, kStatic, "&Password:", {6, 40, 50, 8}},
                                       {102, kEdit | kBorder | kPassword | kAutoHScroll, "", {60, 38, 116, 12}},
                                       {103, kCheckBox, "&Remember my password for the future", {6, 56, 170, 10}},
                                       {1, kDefPushButton, "OK", {34, 74, 50, 14}},
                                       {2, kPushButton, "Cancel", {98, 74, 50, 14}}}};

class TSampleJobPanel : public TDialog {
 public:
  TSampleJobPanel() : TDialog(nullptr, "SampleJobBox"), current_(this, 104), overall_(this, 105) {}

 protected:
  bool EvInitDialog(HWND focus) override {
    TDialog::EvInitDialog(focus);
    SetDlgItemText(100, "Rate Session 1");
    SetDlgItemText(101, "Age-Adjusted Rates\r\n36 cells");
    SetDlgItemText(102, "Sample Registry 1975-2020");
    SetDlgItemText(103, "Reading records");
    current_.SetValue(60);
    overall_.SetValue(35);
    return true;
  }

 private:
  TGauge current_;
  TGauge overall_;
};

class TSampleLogin : public TDialog {
 public:
  TSampleLogin() : TDialog(nullptr, "SampleLoginBox"), address_(this, 100), user_(this, 101), password_(this, 102) {}

 protected:
  bool EvInitDialog(HWND focus) override {
    TDialog::EvInitDialog(focus);
    address_.SetItemData(address_.AddString("obp://server.example.org:2038"), 0);
    address_.SetSelIndex(0);
    user_.SetText("epidemiologist");
    password_.SetText("secret");
    return true;
  }

 private:
  TComboBox address_;
  TEdit user_;
  TEdit password_;
};

// Answers the tool bar's commands, so that idle enabling shows its buttons enabled.
class TGalleryApp : public TApplication {
 public:
  TGalleryApp() : TApplication("Orbalux") {}

  static const TResponseTable& Table() {
    static const TResponseTableFor<TGalleryApp> table(
        TApplication::Table(), {CommandRange(1800, 1805, &TGalleryApp::CmAny), Command(24332, &TGalleryApp::CmNone),
                                Command(2103, &TGalleryApp::CmNone)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }

  void InitMainWindow() override {
    RegisterMenuTemplate({100,
                          {{"&File", 0, {{"&Open...", 24332}, {}, {"E&xit", CM_EXIT}}},
                           {"&Help", 0, {{"Contents and &Index", 2100}, {"Context-&Sensitive Help\tF1", 2103}}}}});
    RegisterMenuTemplate({"SampleJobMenu",
                          {{"&Edit", 0, {{"&Copy\tCtrl+C", 24323}}},
                           {"&Job", 0, {{"&Cancel", 5100}}},
                           {"&Window", 0, {{"&Tile", 24362}, {"&Cascade", 24361}}}}});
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui-gallery <folder for the PNG files>\n");
    return 2;
  }
  TUiEnvironment environment(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  try {
    RegisterDialogTemplate(kSampleJobBox);
    RegisterDialogTemplate(kSampleLoginBox);
    RegisterControlsSampleTemplate();
    TGalleryApp app;
    app.InitInstance();
    auto& frame = static_cast<TDecoratedMDIFrame&>(*app.GetMainWindow());
    frame.MoveWindow(0, 0, 800, 560);
    app.status_->SetText("Ready");
    TMDIClient& client = *frame.GetMDIClient();
    auto& job = client.Adopt(std::make_unique<TMDIChild>(client, "Job-1", std::make_unique<TSampleJobPanel>(), true));
    job.SetMenuDescr(TMenuDescr("SampleJobMenu", 0, 1, 0, 1, 1, 0));
    job.Attr.Style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
    job.Create();
    job.SetIcon(4000);
    TSampleLogin login;
    login.Create();
    TControlsSample controls;
    controls.Create();
    TDrawingSample drawing;
    drawing.Create();
    drawing.GetWidget()->resize(drawing.Attr.W, drawing.Attr.H);
    app.IdleAction(0);
    app.PumpWaitingMessages();

    bool written = SavePicture(frame.GetWidget()->grab(), folder, "frame.png");
    written = SavePicture(job.GetWidget()->grab(), folder, "mdi-child.png") && written;
    written = SavePicture(login.GetWidget()->grab(), folder, "dialog.png") && written;
    written = SavePicture(controls.GetWidget()->grab(), folder, "controls.png") && written;
    written = SavePicture(drawing.GetWidget()->grab(), folder, "drawing.png") && written;
    written = WriteShellBoxPictures(folder) && written;
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
      written = SavePicture(QGuiApplication::primaryScreen()->grabWindow(0), folder, "screen.png") && written;
    }
    return written ? 0 : 1;
  } catch (const QmException& e) {
    std::fprintf(stderr, "ui-gallery: %s\n%s\n", e.GetErrorMessage(), e.GetCallpath());
    return 1;
  }
}
