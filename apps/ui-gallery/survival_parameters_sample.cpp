/*
 * Draws the survival Parameters page twice over one generated registry, first for a cohort
 * analysis and then for the period method. SampleSession builds both variants from a single flag,
 * which also picks the file name. Unlike a session window, the dialog stands alone here, so this
 * code opens and closes its database itself. Each pass does so around its own dialog, and the
 * catalogue is cleared after the last one.
 */
#include "apps/ui-gallery/survival_parameters_sample.h"

#include <QTemporaryDir>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/printing/printing_templates.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "platform/ui/application.h"

namespace {

// Relative survival over 10 annual intervals with the special interval 1-5, the Z test at interval 5 and a
// cumulative summary at 1, 3 and 5 years; or the same under the period method with the estimate years 2019-2021.
TSession SampleSession(bool period) {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetParameter(session_parameters::kDatabaseId, 1);
  session.SetParameter(session_parameters::kModified, 1);
  session.SetParameter(survival_parameters::kCutoffMonth, 12);
  session.SetParameter(survival_parameters::kLostMonth, 12);
  // The cohort form has 10 intervals of 12 months, together 120 months. The period form has 60
  // intervals of one month, together 5 years, the same span as the maximum of 5 period years
  // below. The two lines must be changed together to keep the span.
  session.SetParameter(survival_parameters::kIntervalCount, period ? 60 : 10);
  session.SetParameter(survival_parameters::kMonthsPerInterval, period ? 1 : 12);
  session.SetParameter(survival_parameters::kZTestInterval, period ? 0 : 5);
  session.SetParameter(survival_parameters::kStandardLifeTable, 1);
  // These six parameters are plain switches and are turned on in both forms.
  for (const int32_t parameter : {survival_parameters::kCumObserved, survival_parameters::kCumExpected,
                                  survival_parameters::kCumRelative, survival_parameters::kCumStandardErrors,
                                  survival_parameters::kSummaryIntervals, survival_parameters::kCumulativeSummary}) {
    session.SetParameter(parameter, 1);
  }
  // The interval and maximum years below are set for the cohort form too; this switch is what
  // tells the two forms apart.
  session.SetParameter(survival_parameters::kPeriodMethod, period ? 1 : 0);
  session.SetParameter(survival_parameters::kPeriodIntervalYears, 1);
  session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  session.SetInterval("1-5");
  session.SetMatrixInterval("1,3,5");
  if (period) {
    session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "2019-2021");
  }
  return session;
}

}  // namespace

bool WriteSrvParametersPictures(const QString& folder) {
  QTemporaryDir temp;
  if (!temp.isValid()) {
    return false;
  }
  TObData catalogue;
  if (!OpenSampleRegistry(temp.path().toStdString(), 50, 3, catalogue)) {
    return false;
  }
  RegisterPrintingTemplates();
  bool written = true;
  for (const bool period : {false, true}) {
    const TSession session = SampleSession(period);
    TSurvivalDialog dialog(nullptr, &session, catalogue);
    // Opened before Create, so the database is there when the pages are built. The ID 1 is the one
    // SampleSession stores as its database, and the generated registry has to contain it.
    dialog.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0);
    dialog.Create();
    dialog.MoveWindow(0, 0, 760, 560);
    dialog.ShowWindow(SW_SHOW);
    dialog.SelectPage(TSurvivalDialog::kParametersTab);
    written = SaveWindow(dialog, folder, period ? "srv-parameters-period.png" : "srv-parameters-page.png") && written;
    // Closing comes before Destroy because the database belongs to the dialog's side, and before
    // the next pass opens the same one again.
    dialog.Database->Close();
    dialog.Destroy();
  }
  catalogue.Clear();
  return written;
}
