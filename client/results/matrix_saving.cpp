/*
 * Decides from the kind and size of a result whether its save needs a progress dialog, and runs
 * the engine's save with or without one. Every outcome is turned into a bool here, so exceptions
 * thrown by the engine's save do not reach the caller, who sees just true or false.
 */
#include "client/results/matrix_saving.h"

#include <memory>
#include <optional>

#include "client/jobs/progress_dialog.h"
#include "client/jobs/save_progress.h"
#include "client/shell/exception_dialog.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace {

constexpr double kCellsWithoutProgress = 5000;
constexpr int32_t kPagesWithoutProgress = 250;

}  // namespace

bool SavesWithProgress(const TSession& session, const VellMatrix3& matrix) {
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency: {
      // The limit itself still saves without a dialog: 50 x 20 x 5 is 5000 cells and shows none,
      // while a sixth page makes 6000 and does.
      const auto cells =
          static_cast<int64_t>(session.GetDimensionSize(0) * session.GetDimensionSize(1) * session.GetDimensionSize(2));
      return cells > kCellsWithoutProgress;
    }
    case TSession::kSurvival:
    case TSession::kMpSir:
    case TSession::kPrevalence:
      return matrix.GetNumPages() > kPagesWithoutProgress;
    default:
      return true;
  }
}

bool WriteMatrixFile(TWindow* owner, const char* target, VellMatrix3& matrix, const TSession& session, bool allowCancel,
                     const char* source, bool targetHeader) {
  std::unique_ptr<TProgressDialog> dialog;
  // Built on the dialog and declared after it, so that it is destroyed first on every way out.
  std::optional<QmSaveProgress> progress;
  if (SavesWithProgress(session, matrix)) {
    dialog = std::make_unique<TProgressDialog>(owner);
    dialog->Start(true);
    dialog->SetCaption("Saving matrix");
    dialog->ChildWithId(IDCANCEL)->EnableWindow(allowCancel);
    progress.emplace(*dialog);
  }
  try {
    WriteMatrixFile(target, matrix, session, source, progress ? &*progress : nullptr, 1, targetHeader);
    return true;
  } catch (const QmOperationCanceled&) {
    return false;
  } catch (const QmException& exception) {
    // The progress display is taken down before the message appears, in the same order as the
    // destructors would use.
    progress.reset();
    dialog.reset();
    ShowExceptionDialog(owner, exception);
    return false;
  } catch (...) {
    return false;
  }
}
