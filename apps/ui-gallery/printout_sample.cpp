/*
 * Pictures the print preview of a crude-rates session and the page-number dialog. The session
 * comes from the sample sessions made for a small database generated in a temporary folder, which
 * lasts until both pictures are done. The printing templates are registered before either window
 * is created.
 */
#include "apps/ui-gallery/printout_sample.h"

#include <QTemporaryDir>
#include <QWidget>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/sample_sessions.h"
#include "apps/ui-gallery/picture_file.h"
#include "client/printing/page_number_dialog.h"
#include "client/printing/print_preview_win.h"
#include "client/printing/printing_templates.h"
#include "client/printing/vell_printout.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/application.h"
#include "platform/ui/printer.h"

namespace {

// A fixed size and seed give the generator the same input on every run.
constexpr int kCases = 200;
constexpr uint64_t kSeed = 11;

// The crude-rates sample session over a small generated database.
TSession CrudeRatesSession(const QString& root) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = (root + "/registry").toStdString();
  options.cases = kCases;
  options.seed = kSeed;
  synthetic_registry::WriteRegistryDatabase(options);
  // The database is written before the sessions are made from its folder. If no sample has the
  // wanted file name, a bare crude-rates session is returned, so the preview still opens.
  for (sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(options.folder)) {
    if (sample.fileName == "crude-rates.vi")
      return sample.session;
  }
  return TSession(statistic_codes::kCrudeRates);
}

}  // namespace

bool WritePrintoutPictures(const QString& folder, TWindow& frame) {
  RegisterPrintingTemplates();
  const QTemporaryDir root;
  const TSession session = CrudeRatesSession(root.path());
  TPrinter printer;
  printer.GetPageSetupData().Orientation = DMORIENT_LANDSCAPE;
  TVellPrintout printout(printer, "crude-rates.vi", &frame, "Orbalux", session, true, 250, 250, 250, 250);
  TPrintPreviewWin preview(&frame, printer, printout, frame, "crude-rates.vi  Print Preview");
  preview.Create();
  preview.MoveWindow(0, 0, 900, 640);
  preview.ShowWindow(SW_SHOW);
  TApplication* application = TApplication::Current();
  // The preview gets three rounds of idle work, each followed by its messages, before it is
  // grabbed; without a running application the loop is skipped.
  for (int i = 0; i < 3 && application != nullptr; ++i) {
    preview.IdleAction(0);
    application->PumpWaitingMessages();
  }
  bool written = SavePicture(preview.GetWidget()->grab(), folder, "print-preview.png");
  preview.Destroy();

  int page = 7;
  TPageNumberDialog pageBox(nullptr, page);
  // The box is made and saved even if the preview picture failed; the result is true only when
  // both were written.
  written = SaveBox(pageBox, folder, "page-number-box.png") && written;
  return written;
}
