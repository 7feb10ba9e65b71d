/*
 * Composes the texts that describe a job and keeps its panel in step with the progress.
 * JobStatisticText derives the result's size from the session's settings; progress records pass
 * through ShowStatus to ShowOperation, which rewrites the label and enlarges the window if the
 * text needs more lines. The cancel button's caption doubles as the panel's state: CmCancel reads
 * it to choose between posting a command and closing, and SetDone changes it.
 */
#include "client/jobs/job_status_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "client/jobs/job_ids.h"
#include "client/jobs/shown_text.h"
#include "engine/calc/calc_progress.h"
#include "engine/calc/number_text.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/survival/surv_calc.h"
#include "engine/values/cell_count.h"
#include "library/core/qm_ascii_case.h"
#include "platform/ui/string_table.h"

namespace {

constexpr int kSessionLine = 100;
constexpr int kStatisticLine = 101;
constexpr int kDatabaseLine = 102;
constexpr int kOperationLine = 103;
constexpr int kFinishOffline = 106;
constexpr size_t kStatisticNameLength = 74;
constexpr size_t kShownText = 99;
constexpr size_t kButtonTextLength = 19;

// A product of dimension sizes as a count, truncated toward zero.
int64_t WholeCount(double size) {
  // Written as a negation so that NaN, for which the comparison is false, also gives 0.
  if (!(size > 0)) {
    return 0;
  }
  // The cap lies below 2^53, up to which a double holds whole numbers exactly, and keeps a huge or
  // infinite product within int64_t; 12.9 gives 12.
  return static_cast<int64_t>(std::min(std::trunc(size), 9.0e15));
}

int64_t CellCount(const TSession& session, int32_t page, int32_t row, int32_t column) {
  return WholeCount(session.GetDimensionSize(page) * session.GetDimensionSize(row) * session.GetDimensionSize(column));
}

}  // namespace

std::string JobStatisticText(const TSession& session) {
  const int32_t kind = session.GetSessionType();
  const int32_t statistic = session.GetStatistic();
  // The cut applies to the loaded name alone; suffixes such as " (Row Percents)" are added after
  // it.
  std::string name = LoadString(static_cast<uint32_t>(6000 + statistic)).substr(0, kStatisticNameLength);
  std::string text;
  int64_t count = 0;
  if (session.IsCaseListing() == 1) {
    if (kind == TSession::kSurvival) {
      count = session.GetNumVariables();
      text =
          (statistic == statistic_codes::kCrudeProbSurvival ? "Crude Prob. of Death Using Expected Survival" : name) +
          "\r\nCase Listing - ";
    } else if (kind == TSession::kMpSir) {
      count = session.GetNumVariablesInDimension(TSessionVar::kCaseListing) +
              session.GetNumVariablesInDimension(TSessionVar::kCaseListingSpecial);
      text = name + "\r\nCase Listing - ";
    } else {
      count = session.GetNumVariablesInDimension(TSessionVar::kColumn);
      text = "Case Listing\r\n";
    }
    return text + std::to_string(count) + " variable" + (count > 1 ? "s" : "");
  }
  const char* unit = " cell";
  switch (kind) {
    case TSession::kRate:
      count = CellCount(session, TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
      break;
    case TSession::kFrequency:
      count = CellCount(session, TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
      if (session.GetParameter(rate_parameters::kPercentagesDimension) == 1) {
        name += " (Row Percents)";
      } else if (session.GetParameter(rate_parameters::kPercentagesDimension) == 2) {
        name += " (Column Percents)";
      } else if (session.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0) {
        // Replaces the name instead of extending it, and only when the percentages parameter is
        // neither 1 nor 2.
        name = "Trends (Frequency)";
      }
      break;
    case TSession::kMpSir:
      count = session.GetParameter(mpsir_parameters::kOutputTableType) != 0
                  ? CellCount(session, TSessionVar::kAltPage, TSessionVar::kAltRow, TSessionVar::kAltColumn)
                  : CellCount(session, TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
      break;
    case TSession::kPrevalence:
      count = ComputeCellCount(session);
      break;
    default:
      // Survival sessions end up here, as does a type without a case of its own; the size is then
      // told in pages.
      count = SurvCalc::GetNumPages(&session);
      unit = " page";
      break;
  }
  QmString number;
  number = std::to_string(count).c_str();
  return name + "\r\n" + InsertThousandSep(number).GetCString() + unit + (count > 1 ? "s" : "");
}

TJobStatusDialog::TJobStatusDialog(TWindow* parent)
    : TDialog(parent, "JobBox"),
      operation_(this, kOperationLine),
      current_(this, 104),
      overall_(this, 105),
      cancel_(this, IDCANCEL),
      finishOffline_(this, kFinishOffline) {}

const TResponseTable& TJobStatusDialog::Table() {
  static const TResponseTableFor<TJobStatusDialog> table(
      TDialog::Table(),
      {Command(IDCANCEL, &TJobStatusDialog::CmCancel), Command(kFinishOffline, &TJobStatusDialog::CmFinishOffline)});
  return table;
}

void TJobStatusDialog::SetDescription(const std::string& title, const TSession& session) {
  SetDlgItemText(kSessionLine, title);
  SetDlgItemText(kStatisticLine, JobStatisticText(session));
  std::string database = session.GetDatabase();
  const size_t linked = database.find(" - Linked To");
  // "Cases - Linked To Counties" is shown as "Cases"; a name that begins with the marker is kept
  // whole rather than emptied.
  if (linked != std::string::npos && linked > 0) {
    database.resize(linked);
  }
  SetDlgItemText(kDatabaseLine, database);
}

void TJobStatusDialog::ShowFinishOffline(bool show) {
  finishOffline_.ShowWindow(show ? SW_SHOW : SW_HIDE);
  // EvSize reads this flag: while the second button is hidden, each resize centres Cancel again.
  finishOfflineShown_ = show;
  if (!show) {
    CentreCancel();
  }
}

void TJobStatusDialog::CentreCancel() {
  const TRect place = cancel_.GetWindowRect();
  TPoint corner{place.left, place.top};
  // The rectangle is in screen coordinates, while MoveWindow takes those of the panel. Only the
  // height needs the conversion; across, a panel 300 wide and a button 80 wide give 150 - 40 =
  // 110.
  ScreenToClient(corner);
  cancel_.MoveWindow(GetClientRect().Width() / 2 - place.Width() / 2, corner.y, place.Width(), place.Height());
  cancel_.Invalidate();
}

void TJobStatusDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TDialog::EvSize(sizeType, size);
  if (!finishOfflineShown_) {
    CentreCancel();
  }
}

void TJobStatusDialog::ShowStatus(const TJobProgress& progress) {
  ShowOperation(std::string(progress.text, strnlen(progress.text, kShownText)));
  if (progress.stepPercent >= 0) {
    current_.SetValue(progress.stepPercent);
  }
  if (progress.overallPercent >= 0) {
    overall_.SetValue(progress.overallPercent);
  }
}

void TJobStatusDialog::ShowOperation(const std::string& text) {
  const std::string shown = ShownText(text);
  // The converted text is compared, since that is what the label was given; a repeated record thus
  // causes neither a new text nor a new measurement.
  if (shown.empty() || shown == operation_.GetText()) {
    return;
  }
  operation_.SetText(shown);
  FitOperation();
}

void TJobStatusDialog::FitOperation() {
  // A label 16 high whose text wraps to 48 asks for 32 more; zero or less leaves the size alone.
  const int more = operation_.GetWrappedHeight() - operation_.GetClientRect().Height();
  if (more <= 0) {
    return;
  }
  // The job window, sized to the panel, grows with it; a panel on its own grows alone.
  TWindow& grown = GetParent() != nullptr ? *GetParent() : *this;
  const TRect place = grown.GetWindowRect();
  // SWP_NOMOVE makes the two zeros ignored, so the top left corner stays where it is.
  grown.SetWindowPos(nullptr, 0, 0, place.Width(), place.Height() + more, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TJobStatusDialog::SetDone() {
  // PostToJob disabled the button if a cancel was requested; without this it could not close the
  // panel afterwards.
  cancel_.EnableWindow(true);
  SetDlgItemText(IDCANCEL, "Close");
  finishOffline_.EnableWindow(false);
}

void TJobStatusDialog::CmCancel() {
  // Letter case is ignored, but a caption other than "Cancel" closes the window, so a reworded one
  // would no longer stop the job.
  const std::string text = GetDlgItemText(IDCANCEL).substr(0, kButtonTextLength);
  if (!EqualsNoCase(text, "Cancel")) {
    // The panel closes, and the job window with it.
    if (GetParent() != nullptr) {
      GetParent()->CloseWindow(IDCANCEL);
    } else {
      TDialog::CmCancel();
    }
    return;
  }
  PostToJob(CM_JOBCANCEL);
}

void TJobStatusDialog::CmFinishOffline() {
  PostToJob(CM_JOBFINISHOFFLINE);
}

void TJobStatusDialog::PostToJob(uint32_t command) {
  // Disabled before posting, so that a second click cannot send another request while the job
  // winds down. The command is queued, not sent: the click returns without waiting for the job
  // window.
  cancel_.EnableWindow(false);
  finishOffline_.EnableWindow(false);
  if (GetParent() != nullptr) {
    GetParent()->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(command), 0), 0);
  }
}
