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
#include "platform/ui/application.h"

namespace {

// Relative survival over 10 annual intervals with the special interval 1-5, the Z test at interval 5 and a
// cumulative summary at 1, 3 and 5 years; or the same under the period method with the estimate years 2019-2021.
TSession SampleSession(bool period) {
  TSession session(5);
  session.SetParameter(1, 1);
  session.SetParameter(12, 1);
  session.SetParameter(22, 12);
  session.SetParameter(24, 12);
  session.SetParameter(26, period ? 60 : 10);
  session.SetParameter(27, period ? 1 : 12);
  session.SetParameter(28, period ? 0 : 5);
  session.SetParameter(29, 1);
  for (const int32_t parameter : {34, 35, 36, 37, 51, 58}) {
    session.SetParameter(parameter, 1);
  }
  session.SetParameter(48, period ? 1 : 0);
  session.SetParameter(49, 1);
  session.SetParameter(59, 5);
  session.SetInterval("1-5");
  session.SetMatrixInterval("1,3,5");
  if (period) {
    session.SetSpecialString(62, "2019-2021");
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
    dialog.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0);
    dialog.Create();
    dialog.MoveWindow(0, 0, 760, 560);
    dialog.ShowWindow(SW_SHOW);
    dialog.SelectPage(TSurvivalDialog::kParametersTab);
    written = SaveWindow(dialog, folder, period ? "srv-parameters-period.png" : "srv-parameters-page.png") && written;
    dialog.Database->Close();
    dialog.Destroy();
  }
  catalogue.Clear();
  return written;
}
