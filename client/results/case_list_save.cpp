/*
 * Saves an open case listing to a file and moves the listing onto that file. WriteAndReopen does
 * the steps and reports failure by exceptions, which SaveCaseListMatrix turns into its bool
 * result.
 */
#include "client/results/case_list_save.h"

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/table_file.h"
#include "engine/calc/case_list_writer.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io_interface.h"

namespace {

// Writes the new file and opens it once; only then does it replace the target and the listing move onto it.
void WriteAndReopen(TWindow* parent, const char* fileName, CBFFile& file, TSession& session, bool allowCancel) {
  TProgressDialog dialog(parent);
  dialog.Start(true);
  dialog.SetCaption("Saving matrix");
  dialog.ChildWithId(IDCANCEL)->EnableWindow(allowCancel);
  QmSaveProgress progress(dialog);
  TCaseListWriter writer(fileName);
  writer.Write(file, session, progress);
  {
    // Throwaway objects: a new file that cannot be opened throws here, before Commit and before
    // the caller's file is closed.
    TSession readBack;
    CBFFile check;
    OpenCaseListMatrix(writer.GetNewFileName(), readBack, check);
  }
  writer.Commit();
  file.Close();
  OpenCaseListMatrix(fileName, session, file);
}

}  // namespace

bool SaveCaseListMatrix(TWindow* parent, const char* fileName, CBFFile* file, TSession* session, bool allowCancel) {
  try {
    WriteAndReopen(parent, fileName, *file, *session, allowCancel);
    return true;
  } catch (const QmOperationCanceled&) {
    // Handlers are tried in order, so a cancel ends here without the message box of the next one.
    return false;
  } catch (const QmException& exception) {
    ShowExceptionDialog(parent, exception);
    return false;
  } catch (...) {
    return false;
  }
}
