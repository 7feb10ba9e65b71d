/*
 * Opens a rate, a frequency and a case-listing session as child windows of the given frame, over a
 * generated registry, and saves pictures of the cascade and of single pages. The sessions are
 * prepared first and handed to the windows by address, then the windows are created and pictured
 * together. After that the frequency and case windows are changed and pictured again one by one.
 * Windows go first, the catalogue after them and the temporary folder last.
 */
#include "apps/ui-gallery/kind_windows_sample.h"

#include <QTemporaryDir>
#include <QWidget>

#include <string>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "client/sessionui/frequency/freq_output_page.h"
#include "client/sessionui/frequency/freq_statistic_page.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/application.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"
#include "platform/ui/win_values.h"

namespace {

void Pump() {
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
}

// Leaves the window open, because the frequency window is pictured again on another page.
bool Save(TWindow& window, const QString& folder, const char* name) {
  Pump();
  return SavePicture(window.GetWidget()->grab(), folder, name);
}

// A stored session of the statistic on the sample database.
TSession Stored(int32_t statistic) {
  // The database ID 1 ties the session to the sample catalogue's first database.
  TSession session(statistic);
  session.SetParameter(session_parameters::kDatabaseId, 1);
  session.SetParameter(session_parameters::kModified, 1);
  return session;
}

// Five-year periods of diagnosis, so that the database offers trends.
void AddDiagnosisPeriods(TObDatabase& database) {
  UserVarStruct periods;
  periods.name = "Diagnosis Periods";
  periods.baseName = "Year of Diagnosis";
  periods.format.SetName("Diagnosis Periods");
  // The codes are years less 1800: 190 is 1990 and 204 is 2004.
  periods.format.AddLine("190-194", "1990-1994");
  periods.format.AddLine("195-199", "1995-1999");
  periods.format.AddLine("200-204", "2000-2004");
  database.AddUserVariable(periods);
}

}  // namespace

bool WriteKindWindowPictures(const QString& folder, TDecoratedMDIFrame& frame) {
  QTemporaryDir temp;
  TObData catalogue;
  // The registry is generated only when the temporary folder exists, since || stops at the first
  // true operand.
  if (!temp.isValid() || !OpenSampleRegistry(temp.path().toStdString(), 50, 3, catalogue)) {
    return false;
  }
  RegisterSessionMenus();
  TMDIClient& client = *frame.GetMDIClient();
  bool written = true;
  {
    // The sessions live in this block, and the windows that get their addresses are destroyed
    // before it ends.
    const TSession rates = Stored(statistic_codes::kAgeAdjustedRates);
    TSession frequencies = Stored(statistic_codes::kFrequency);
    frequencies.AddTitleLine("Cases by year of diagnosis");
    TSession listing = Stored(statistic_codes::kCaseListing);
    for (const char* name : {"Sex", "Race", "Year of Diagnosis"}) {
      TSessionVar column(name, TSessionVar::kColumn, 0, TSessionVar::kNotSpecified);
      column.SetName(name);
      listing.AddVariable(column);
    }
    // The same variable is already a column; added again as a row it gives the listing its sort
    // key.
    TSessionVar sortKey("Year of Diagnosis", TSessionVar::kRow, 0, TSessionVar::kNotSpecified);
    sortKey.SetName("Year of Diagnosis");
    listing.AddVariable(sortKey);
    // The client takes ownership and returns a reference, which is used until the window is
    // destroyed below.
    auto& rate = client.Adopt(std::make_unique<TMDIRateSession>(client, &rates, "", catalogue));
    rate.Create();
    auto& frequency = client.Adopt(std::make_unique<TMDIFreqSession>(client, &frequencies, "", catalogue));
    frequency.Create();
    auto& cases =
        client.Adopt(std::make_unique<TMDICaseSession>(client, &listing, "/data/sample/listing.vc", catalogue));
    cases.Create();
    // Cascades only after all three windows exist, so that the picture shows them together.
    frame.RouteCommand(CM_CASCADECHILDREN);
    written = Save(frame, folder, "kind-windows.png") && written;

    TFreqDialog& freq = frequency.Freq();
    // Goes into the frequency dialog's own database, after the cascade picture. The periods and
    // the trend setting must both be in place before the page loads from the session, so that the
    // trend list can offer them.
    AddDiagnosisPeriods(*freq.Database);
    freq.Session.SetParameter(rate_parameters::kTrendsOnFrequencies, 1);
    freq.SelectPage(TFreqDialog::kStatisticTab);
    freq.GetStatisticPage()->LoadFromSession();
    if (auto* trendVariable =
            dynamic_cast<TComboBox*>(freq.GetStatisticPage()->ChildWithId(TFreqStatisticPage::kTrendVariableId))) {
      // Picks the first trend variable; without the combo box the page is pictured as loaded.
      trendVariable->SetSelIndex(0);
    }
    frequency.MoveWindow(0, 0, 650, 450);
    written = Save(frequency, folder, "freq-statistic-trends.png") && written;
    freq.SelectPage(TFreqDialog::kOutputTab);
    // Loads the page after it is selected, so that the picture shows the session's values.
    freq.GetOutputPage()->LoadFromSession();
    written = Save(frequency, folder, "freq-output-page.png") && written;

    TCaseListDialog& listingDialog = cases.Case();
    listingDialog.SelectPage(TCaseListDialog::kTableTab);
    cases.MoveWindow(0, 0, 650, 450);
    written = Save(cases, folder, "case-table-page.png") && written;
    for (TWindow* window :
         {static_cast<TWindow*>(&cases), static_cast<TWindow*>(&frequency), static_cast<TWindow*>(&rate)}) {
      // Destroyed in the reverse order of their creation.
      window->Destroy();
    }
    // Handles what the destroyed windows left in the queue while the sessions still exist.
    Pump();
  }
  // Emptied only now, because the windows were built on this catalogue.
  catalogue.Clear();
  return written;
}
