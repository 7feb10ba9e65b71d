/*
 * Writes a synthetic case listing to a scratch folder, reads its header into a session and an open
 * file, and shows that file in a record grid inside a plain host window. The grid is photographed
 * twice, with its state changed between the pictures. A listing that does not open throws, while a
 * picture that fails only turns the result false.
 */
#include "apps/ui-gallery/record_grid_sample.h"

#include <stdlib.h>

#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/make_samples/sample_listing.h"
#include "apps/ui-gallery/picture_file.h"
#include "client/results/record_grid.h"
#include "client/results/table_scroller.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "platform/ui/application.h"
#include "platform/ui/win_values.h"

namespace {

constexpr int32_t kSampleCases = 300;

// A private folder of $TMPDIR, removed with the object.
class TScratchFolder {
 public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbalux-gallery-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so the pattern holds the real folder
    // name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) {
      QmException::Throw("Unable to make a scratch folder", "TScratchFolder");
    }
    path_ = pattern;
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  ~TScratchFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

bool WriteRecordGridPictures(const QString& folder) {
  // Declared first and so destroyed last, after the listing file inside the folder has been
  // closed; it also cleans up when the throw below is taken.
  const TScratchFolder scratch;
  const std::string listing = sample_sessions::WriteSampleListing(scratch.Path(), kSampleCases, 1);
  TSession session;
  CBFFile file;
  if (ReadCaseListMatrixHeader(listing.c_str(), session, file) != kCaseListOpened) {
    QmException::Throw("The sample listing does not open", "WriteRecordGridPictures");
  }
  bool written = false;
  {
    TWindow host(nullptr, "Case Listing");
    host.Attr.W = 760;
    host.Attr.H = 330;
    TDataTable grid(&host, file);
    grid.SetSession(&session);
    grid.Attr.Id = 500;
    grid.Attr.W = host.Attr.W;
    grid.Attr.H = host.Attr.H;
    host.Create();
    host.GetWidget()->resize(host.Attr.W, host.Attr.H);
    host.ShowWindow(SW_SHOW);
    grid.MoveWindow(0, 0, host.Attr.W, host.Attr.H);
    // Positions count in the grid's displayed column order, which is mapped to file fields here.
    // The two selected fields are what ToggleLock then acts on, so the selection may be cleared
    // only after it.
    for (const int32_t position : {0, 1}) {
      record_grid::SelectField(file.FieldGetInfo(grid.GetColumnOrder()[static_cast<size_t>(position)]), true);
    }
    grid.ToggleLock();
    grid.ClearSelection();
    grid.GetTableScroller().ScrollToColumn(1);
    grid.SelectColumn(4, true);
    // Lets the waiting messages, repaints among them, run before the window is grabbed.
    TWindow::GetApplication()->PumpWaitingMessages();
    written = SavePicture(host.GetWidget()->grab(), folder, "record-grid.png");
    grid.ClearSelection();
    grid.SetCurrentCell(4, 0, true);
    grid.SetRowNumbers(false);
    TWindow::GetApplication()->PumpWaitingMessages();
    written = SavePicture(host.GetWidget()->grab(), folder, "record-grid-arrow.png") && written;
    host.Destroy();
  }
  file.Close();
  return written;
}
