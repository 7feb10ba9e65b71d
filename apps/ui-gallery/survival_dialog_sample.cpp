/*
 * Opens a survival session window in the frame's MDI client over a generated temporary registry
 * and saves a picture of the window on each of five tabs. The session is prepared in code, so the
 * tabs show chosen settings instead of an empty session. Menus are registered before the window is
 * created. At the end the window is destroyed and its messages are pumped before the catalogue it
 * uses is cleared.
 */
#include "apps/ui-gallery/survival_dialog_sample.h"

#include <QTemporaryDir>
#include <QWidget>

#include <utility>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/survival_session_window.h"
#include "engine/catalog/ob_data.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"

namespace {

// Crude probability of death from the database's cause-of-death definition, by sex, with a title.
TSession CauseSession() {
  TSession session(statistic_codes::kCauseSpecificProbSurvival);
  session.SetParameter(session_parameters::kDatabaseId, 1);
  session.SetParameter(session_parameters::kModified, 1);
  // Ten intervals of 12 months cover 120 months, or ten years. The matrix intervals 1, 5 and 10
  // set below have to lie within that count.
  session.SetParameter(survival_parameters::kIntervalCount, 10);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kCumulativeSummary, 1);
  session.SetParameter(survival_parameters::kCumObserved, 1);
  session.SetParameter(survival_parameters::kCumCrude, 1);
  session.SetParameter(survival_parameters::kExcludeUnknownCause, 1);
  session.SetMatrixInterval("1,5,10");
  // The variable gets a name but no formats of its own, and stands in the rows.
  TSessionVar sex("Sex", TSessionVar::kRow, 0, TSessionVar::kNotSpecified);
  sex.SetName("Sex");
  session.AddVariable(sex);
  session.AddTitleLine("Crude probability of death by sex");
  return session;
}

}  // namespace

bool WriteSurvivalDialogPictures(const QString& folder, TDecoratedMDIFrame& frame) {
  QTemporaryDir temp;
  TObData catalogue;
  // The first test guards the second: without a usable temporary folder no registry is generated.
  if (!temp.isValid() || !OpenSampleRegistry(temp.path().toStdString(), 50, 3, catalogue)) {
    return false;
  }
  RegisterSessionMenus();
  TMDIClient& client = *frame.GetMDIClient();
  bool written = true;
  {
    const TSession session = CauseSession();
    // The window gets the address of the session, which is declared before it in this block and
    // lasts until after Destroy.
    auto& window = client.Adopt(std::make_unique<TMDISurvSession>(client, &session, "", catalogue));
    window.Create();
    window.MoveWindow(0, 0, 650, 450);
    TSurvivalDialog& dialog = window.Survival();
    for (const auto& [tab, name] : {std::pair{TSurvivalDialog::kDataTab, "survival-session-data.png"},
                                    std::pair{TSurvivalDialog::kStatisticTab, "survival-session-statistic.png"},
                                    std::pair{TSurvivalDialog::kSelectionTab, "survival-session-selection.png"},
                                    std::pair{TSurvivalDialog::kTableTab, "survival-session-table.png"},
                                    std::pair{TSurvivalDialog::kOutputTab, "survival-session-output.png"}}) {
      // The waiting messages are handled between choosing the tab and taking the picture, so that
      // work queued by the page change is done before the grab.
      dialog.SelectPage(tab);
      if (TApplication* application = TApplication::Current()) {
        application->PumpWaitingMessages();
      }
      // Grabs the whole session window, tabs included, and does so even if an earlier picture
      // failed.
      written = SavePicture(window.GetWidget()->grab(), folder, name) && written;
    }
    window.Destroy();
    if (TApplication* application = TApplication::Current()) {
      application->PumpWaitingMessages();
    }
  }
  catalogue.Clear();
  return written;
}
