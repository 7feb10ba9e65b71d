#include "apps/ui-gallery/table_window_sample.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_samples/sample_listing.h"
#include "apps/ui-gallery/picture_file.h"
#include "client/results/case_list_options_dialog.h"
#include "client/results/mdi_table.h"
#include "client/results/table_templates.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "platform/ui/application.h"
#include "platform/ui/mdi.h"

namespace {

constexpr int32_t kSampleCases = 300;

void Pump() {
  if (TApplication* application = TApplication::Current()) {
    application->IdleAction(0);
    application->PumpWaitingMessages();
  }
}

}  // namespace

bool WriteTableWindowPictures(const QString& folder, TMDIClient& client, TWindow& frame) {
  RegisterTableTemplates();
  const std::string scratch = (std::filesystem::temp_directory_path() / "orbalux-gallery-table").string();
  std::filesystem::create_directories(scratch);
  const std::string listing = sample_sessions::WriteSampleListing(scratch, kSampleCases, 1);
  TSession session;
  auto file = std::make_unique<CBFFile>();
  if (ReadCaseListMatrixHeader(listing.c_str(), session, *file) != kCaseListOpened) {
    QmException::Throw("The sample listing does not open", "WriteTableWindowPictures");
  }
  auto& window = client.Adopt(std::make_unique<TMDITable>(client, &session, std::move(file), listing));
  window.Create();
  window.MoveWindow(20, 20, 760, 400);
  window.ShowWindow(SW_SHOWNORMAL);
  Pump();
  TDataTable& grid = window.Grid();
  grid.SelectColumn(0, true);
  grid.ToggleLock();
  grid.SelectColumn(3, true);
  Pump();
  bool written = SavePicture(frame.GetWidget()->grab(), folder, "table-window.png");
  std::vector<int32_t> order = {0, 2, 3, 5, 6};
  bool shade = true;
  bool titles = true;
  bool footnotes = true;
  TCaseListOptionsDialog options(nullptr, window.File(), order, shade, titles, footnotes);
  written = SaveBox(options, folder, "case-options-box.png") && written;
  grid.SetLayoutModified(false);
  window.Destroy();
  Pump();
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return written;
}
