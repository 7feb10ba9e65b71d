#include "apps/ui-gallery/table_window_sample.h"

#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_samples/sample_listing.h"
#include "apps/ui-gallery/picture_file.h"
#include "client/printing/obtbl_printout.h"
#include "client/printing/print_preview_win.h"
#include "client/printing/printing_templates.h"
#include "client/results/case_list_options_dialog.h"
#include "client/results/mdi_table.h"
#include "client/results/ob_find_dialog.h"
#include "client/results/table_templates.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "platform/ui/application.h"
#include "platform/ui/mdi.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/printer.h"
#include "platform/ui/win_values.h"

namespace {

constexpr int32_t kSampleCases = 300;

// Gives the application one round of idle work and then handles the waiting messages, so that
// deferred updates are done before a picture is taken.
void Pump() {
  if (TApplication* application = TApplication::Current()) {
    application->IdleAction(0);
    application->PumpWaitingMessages();
  }
}

// Passes every modal request on, but draws a pop-up menu into a picture instead of running it.
class TMenuPictureHost : public TModalHost {
 public:
  // Keeps a reference to the host it replaces, which therefore has to outlive this object.
  explicit TMenuPictureHost(TModalHost& next) : next_(next) {}

  int ExecuteDialog(TDialog& dialog) override { return next_.ExecuteDialog(dialog); }
  int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) override {
    return next_.MessageBox(owner, text, caption, type);
  }
  bool OpenFileDialog(TWindow* owner, TOpenSaveData& data) override { return next_.OpenFileDialog(owner, data); }
  bool SaveFileDialog(TWindow* owner, TOpenSaveData& data) override { return next_.SaveFileDialog(owner, data); }
  bool BrowseForFolder(TWindow* owner, const std::string& title, std::string& path) override {
    return next_.BrowseForFolder(owner, title, path);
  }
  bool PageSetupDialog(TWindow* owner, TPageSetupData& data) override { return next_.PageSetupDialog(owner, data); }
  bool ChooseFontDialog(TWindow* owner, TChooseFontData& data) override { return next_.ChooseFontDialog(owner, data); }
  bool PrintDialog(TWindow* owner, TPrintDialogData& data) override { return next_.PrintDialog(owner, data); }
  // The menu is not run, so the call returns at once. The widget has not been laid out by being
  // shown, hence adjustSize before the grab. Returning 0 tells the caller that no command was
  // chosen.
  uint32_t TrackPopupMenu(TWindow*, TPopupMenu& menu, const TPoint&, uint32_t) override {
    QWidget* widget = menu.GetWidget();
    widget->adjustSize();
    picture = widget->grab();
    return 0;
  }

  // Remains a null pixmap until a pop-up menu has been requested.
  QPixmap picture;

 private:
  TModalHost& next_;
};

// The column pop-up of a column of a listing with hidden fields (its Show sub-menu).
bool WriteColumnPopup(const QString& folder, TMDITable& window) {
  TDataTable& grid = window.Grid();
  // Dropping the last two entries hides those columns, which gives the menu hidden fields to
  // offer. The listing needs at least two columns for this. The full order is kept and restored
  // below.
  const std::vector<int32_t> order = grid.GetColumnOrder();
  grid.SetColumnOrder({order.begin(), order.end() - 2});
  TMenuPictureHost host(GetModalHost());
  // While this host is installed, the menu request made by ShowColumnMenu ends in its
  // TrackPopupMenu. The previous host must be back before the function returns, because this one
  // is a local object.
  TModalHost* previous = SetModalHost(&host);
  window.ShowColumnMenu(1);
  SetModalHost(previous);
  grid.SetColumnOrder(order);
  return SavePicture(host.picture, folder, "table-column-popup.png");
}

// The preview of the listing's printout at its last page, a page of records under the title with the footnotes.
bool WriteListingPreview(const QString& folder, TMDITable& window, TWindow& frame) {
  RegisterPrintingTemplates();
  TPrinter printer;
  // Orientation is set before the printout is built on the printer, so that its pages are laid out
  // for landscape.
  printer.GetPageSetupData().Orientation = DMORIENT_LANDSCAPE;
  TObtblPrintout printout(printer, window.GetCaption(), window.Grid(), "Orbalux", *window.Session(), true, 250, 250,
                          250, 250);
  TPrintPreviewWin preview(&frame, printer, printout, window.Grid(), window.GetCaption() + "  Print Preview");
  preview.Create();
  preview.MoveWindow(0, 0, 900, 640);
  preview.ShowWindow(SW_SHOW);
  Pump();
  // Sends the same command the preview's own control for the last page would, rather than working
  // out a page number.
  preview.SendMessage(WM_COMMAND, CM_PREVLAST);
  // Alternates the preview's idle work with the general pump, since drawing the new page may need
  // more than one round.
  for (int i = 0; i < 3; ++i) {
    preview.IdleAction(0);
    Pump();
  }
  // The picture is taken while the widget exists; the result is held until the window has been
  // destroyed.
  const bool written = SavePicture(preview.GetWidget()->grab(), folder, "table-preview.png");
  preview.Destroy();
  Pump();
  return written;
}

}  // namespace

bool WriteTableWindowPictures(const QString& folder, TMDIClient& client, TWindow& frame) {
  RegisterTableTemplates();
  const std::string scratch = (std::filesystem::temp_directory_path() / "orbalux-gallery-table").string();
  std::filesystem::create_directories(scratch);
  const std::string listing = sample_sessions::WriteSampleListing(scratch, kSampleCases, 1);
  TSession session;
  auto file = std::make_unique<CBFFile>();
  // A listing that does not open is raised as an exception, not reported as false, since none of
  // the pictures below can be made without it.
  if (ReadCaseListMatrixHeader(listing.c_str(), session, *file) != kCaseListOpened) {
    QmException::Throw("The sample listing does not open", "WriteTableWindowPictures");
  }
  // The file moves into the window here; from now on it is reached through window.File().
  auto& window = client.Adopt(std::make_unique<TMDITable>(client, &session, std::move(file), listing));
  window.Create();
  window.MoveWindow(20, 20, 760, 400);
  window.ShowWindow(SW_SHOWNORMAL);
  Pump();
  TDataTable& grid = window.Grid();
  // The order of these calls decides what is locked: the toggle comes while column 0 is selected,
  // and column 3 is selected afterwards, so the picture shows both effects.
  grid.SelectColumn(0, true);
  grid.ToggleLock();
  grid.SelectColumn(3, true);
  Pump();
  bool written = SavePicture(frame.GetWidget()->grab(), folder, "table-window.png");
  // Columns 1 and 4 are missing from this order, so the options box has fields outside the shown
  // set as well as inside it.
  std::vector<int32_t> order = {0, 2, 3, 5, 6};
  bool shade = true;
  bool titles = true;
  bool footnotes = true;
  TCaseListOptionsDialog options(nullptr, window.File(), order, shade, titles, footnotes);
  written = SaveBox(options, folder, "case-options-box.png") && written;
  // The second entry of the display order is a column number in the file, which need not be 1 once
  // columns have been moved.
  TObFindDialog find(nullptr, grid, window.File(), *window.Session(), grid.GetColumnOrder()[1]);
  written = SaveBox(find, folder, "find-box.png") && written;
  written = WriteListingPreview(folder, window, frame) && written;
  written = WriteColumnPopup(folder, window) && written;
  // Clears the mark that the column changes above may have left, so the window closes without a
  // modified layout to deal with.
  grid.SetLayoutModified(false);
  window.Destroy();
  Pump();
  std::error_code ignored;
  // Runs after the window and its listing file are gone. The error_code form does not throw, and a
  // failed clean-up leaves the result of the pictures untouched.
  std::filesystem::remove_all(scratch, ignored);
  return written;
}
