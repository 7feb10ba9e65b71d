/*
 * Opens a session window in the MDI client around a dialog with two placeholder pages, so that the
 * frame can be shown with a session in it and no real statistic behind it. The pages and the
 * dialog accept everything without storing or checking it. The templates have to be registered
 * before the window is opened, because the pages refer to theirs by name.
 */
#include "apps/ui-gallery/session_sample.h"

#include <memory>
#include <string>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/session_templates.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/common/vell_page.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

namespace {

// The two labels share id -1, as nothing looks them up; the list and the edit have ids of their
// own.
const TDialogTemplate kSampleSessionPage{"SampleSessionPage",
                                         "",
                                         {300, 170},
                                         kDialogFont,
                                         {{-1, kStatic, "&Variables:", {6, 8, 100, 8}},
                                          {101, kListBox | kBorder, "", {6, 18, 130, 120}},
                                          {-1, kStatic, "&Title:", {146, 8, 100, 8}},
                                          {102, kEdit | kBorder | kAutoHScroll, "", {146, 18, 140, 12}}}};

// A page that stores nothing and keeps whatever the session holds.
class TSamplePage : public TVELLPage {
 public:
  TSamplePage() : TVELLPage("SampleSessionPage") {}
  // Reports success without writing anything, so the session keeps its values when the dialog
  // saves its pages.
  bool SaveToSession() override { return true; }
  void ShowHelp() override {}
  bool LoadFromSession() override { return true; }
};

class TSampleSessionDialog : public TVELLDialog {
 public:
  TSampleSessionDialog(const TSession& session, TObData& catalogue)
      : TVELLDialog(nullptr, "SessionBox", &session, catalogue) {
    AddPage("Data", std::make_unique<TSamplePage>());
    AddPage("Statistic", std::make_unique<TSamplePage>());
  }
  bool VerifySession() override { return true; }
};

class TSampleSessionWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  // A class name of its own keeps this window distinct from other session windows.
  const char* GetClassName() const override { return "TMDISampleSession"; }
};

}  // namespace

void RegisterSessionSampleTemplates() {
  RegisterSessionTemplates();
  RegisterDialogTemplate(kSampleSessionPage);
}

TMDISession& OpenSessionWindowSample(TMDIClient& client, TObData& catalogue) {
  const TSession session(statistic_codes::kCrudeTrends);
  auto dialog = std::make_unique<TSampleSessionDialog>(session, catalogue);
  // Set by hand, as no database is opened for this dialog.
  dialog->DatabaseAvailable = true;
  // The client takes the window over, and the window the dialog, so the reference returned at the
  // end is valid only while the client keeps the window.
  auto& window =
      client.Adopt(std::make_unique<TSampleSessionWindow>(client, std::move(dialog), "/data/sample/frequencies.vf"));
  window.SetCaption("Frequency Session - frequencies.vf");
  window.Create();
  window.MoveWindow(140, 0, 650, 450);
  // If creating the window has not brought up its gadgets, the activation message is sent to the
  // client directly, with this window's handle. When they are already shown, a second activation
  // is avoided.
  if (!window.GadgetsShown()) {
    client.HandleMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window.GetHandle()), 0);
  }
  return window;
}
