// The commands of a case-listing window that run a dialog over the listing: the text export, the number filter of
// the selected fields and the grid's font.
#include <memory>

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/results/filter_number_dialog.h"
#include "client/results/mdi_table.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/export_dialog.h"
#include "client/shell/file_utilities.h"
#include "engine/export/export_case_matrix.h"
#include "engine/export/export_settings.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_number_filter.h"
#include "library/io/qm_ini_file.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/win_values.h"

namespace {

// Class name that the commands below add, with their own name, to the call path of an exception
// before showing it.
constexpr const char* kClass = "TMDITable";
// The font dialog's sizes in points.
constexpr int kSmallestPoints = 4;
constexpr int kLargestPoints = 16;
// TrueType fonts only.
constexpr uint8_t kTrueTypePrecision = 7;

}  // namespace

// The export reads the listing through a read-only handle of its own, so that the window's file keeps its record.
void TMDITable::CmExport() {
  // A true result ends the command before the listing is read or a dialog opens. The filter and
  // font commands start with the same test under their own titles.
  if (ReportFileChanged("Export Matrix")) {
    return;
  }
  // The export needs the structure of a CBFFile and a session to pass on by reference, so a file
  // of another class or a window without a session ends the command without a message.
  auto* listing = dynamic_cast<CBFFile*>(file_.get());
  if (listing == nullptr || session_ == nullptr) {
    return;
  }
  try {
    // A listing without a file name gets "export" in the working folder as default name and the
    // window's caption as title; otherwise the file name serves as both.
    const std::string defaultName = fileName_.empty() ? InWorkingFolder("export") : fileName_;
    const std::string title = fileName_.empty() ? GetCaption() : fileName_;
    TExportSettings settings;
    TExportDialog dialog(this, settings, defaultName, true, false);
    if (dialog.Execute() != IDOK) {
      return;
    }
    QmIniFile descriptor;
    listing->WriteStructure(&descriptor, nullptr);
    CBFFile table;
    table.Open(listing->GetOffset(), listing->GetFullPath().GetCString(), QM_IO_READ, &descriptor);
    // The area the closed dialog covered is painted now, before the long export starts, instead of
    // waiting for the message loop.
    if (TApplication* app = GetApplication(); app != nullptr && app->GetMainWindow() != nullptr) {
      app->GetMainWindow()->UpdateWindow();
    }
    TProgressDialog progressDialog(this);
    progressDialog.Start(true);
    progressDialog.SetCaption("Export");
    QmSaveProgress progress(progressDialog);
    ExportCaseMatrix(progress, table, settings, *session_, Grid().GetColumnOrder(), Grid().GetConverters(),
                     dialog.GetDataFileName().c_str(), dialog.GetDictionaryFileName().c_str(),
                     dialog.GetSASFileName().c_str(), title.c_str());
    table.Close();
  } catch (QmException& exception) {
    exception.AddCallpath("CmExport()", kClass);
    ShowExceptionDialog(this, exception);
  }
}

void TMDITable::CmFilter() {
  if (ReportFileChanged("Filter Fields")) {
    return;
  }
  try {
    for (int32_t field = 0; field < file_->GetNumFields(); ++field) {
      QmField& info = file_->FieldGetInfo(field);
      // The cast gives null both for a field without a filter and for a filter of another kind;
      // such fields are skipped like unselected ones.
      const auto* filter = dynamic_cast<const QmNumberFilter*>(info.GetFilter());
      if (!Grid().IsFieldSelected(field) || filter == nullptr) {
        continue;
      }
      // The dialog edits a copy, so Cancel leaves this field's filter as it was and the loop goes
      // on to the next field. With three fields to edit, an OK in the first stands even when the
      // second is cancelled.
      QmNumberFilter edited = *filter;
      if (TFilterNumberDialog(this, edited, 'N').Execute() == IDOK) {
        info.SetFilter(edited);
        Grid().Invalidate(true);
        Grid().SetLayoutModified(true);
      }
    }
  } catch (QmException& exception) {
    exception.AddCallpath("CmFilter()", kClass);
    ShowExceptionDialog(this, exception);
  }
}

void TMDITable::CmFont() {
  if (ReportFileChanged("Change Font")) {
    return;
  }
  TChooseFontData data;
  // CF_INITTOLOGFONTSTRUCT makes the dialog start from LogFont, filled below from the grid's font,
  // and CF_LIMITSIZE makes it respect SizeMin and SizeMax.
  data.Flags =
      CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_FORCEFONTEXIST | CF_ANSIONLY;
  if (const TFont* normal = Grid().GetNormalFont()) {
    normal->GetObject(data.LogFont);
  }
  data.SizeMin = kSmallestPoints;
  data.SizeMax = kLargestPoints;
  if (TChooseFontDialog(this, data).Execute() != IDOK) {
    return;
  }
  // The bold font is a copy of the normal one with only the weight changed, so both keep the same
  // face and size. Choosing a bold style in the dialog makes the two alike.
  LOGFONTA normal = data.LogFont;
  normal.lfOutPrecision = kTrueTypePrecision;
  LOGFONTA bold = normal;
  bold.lfWeight = 700;
  Grid().SetFonts(TFont(normal), TFont(bold));
  Grid().FontChanged();
}
