/*
 * Shows a result matrix's display settings as check boxes and writes the user's choices back on
 * OK. The base class loads the title, the statistics table and the matrix flags into the controls,
 * then tracks edits in change flags. Pressing OK first asks the derived class for a refusal text;
 * only when that is empty are the choices gathered, the dialog closed and the matrix, table and
 * flags updated. The derived classes supply the rules of each matrix kind: which row boxes exist,
 * how they are set up and which statistics must stay ticked. Clicks and title edits count only
 * once setup has finished.
 */
#include "client/results/matrix_options_dialogs.h"

#include <optional>

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog_template.h"

namespace {

constexpr uint32_t kFirstBoxId = 101;
constexpr uint32_t kLastBoxId = 180;
constexpr const char* kOneStatistic = "At least one statistic must be selected.";

}  // namespace

TMatrixOptionsDialog::TMatrixOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session,
                                           std::span<int32_t> table, int firstId, const std::string& templateName,
                                           const char* helpTopic)
    : TDialog(parent, templateName),
      matrix_(matrix),
      session_(session),
      table_(table),
      firstId_(firstId),
      helpTopic_(helpTopic),
      title_(this, kTitleId) {
  // The boxes come from the template, so one class can serve templates with different sets of
  // boxes. The accessors below look an id up in this map and quietly do nothing for one that has
  // no box.
  for (const TControlTemplate& control : FindDialogTemplate(templateName).controls) {
    if ((control.style & kKindMask) == kCheckBox) {
      boxes_[control.id] = std::make_unique<TCheckBox>(this, control.id);
    }
  }
}

const TResponseTable& TMatrixOptionsDialog::Table() {
  using D = TMatrixOptionsDialog;
  static const TResponseTableFor<D> table(
      TDialog::Table(), {Command(kHelpId, &D::CmHelp), CommandRange(kFirstBoxId, kLastBoxId, &D::CmBox),
                         Notify(kTitleId, EN_CHANGE, &D::EnTitleChange)});
  return table;
}

// An id without a box reads as unchecked, so callers can ask about any slot.
bool TMatrixOptionsDialog::IsChecked(int id) const {
  const auto box = boxes_.find(id);
  return box != boxes_.end() && box->second->GetCheck() == BF_CHECKED;
}

void TMatrixOptionsDialog::SetChecked(int id, bool checked) {
  if (const auto box = boxes_.find(id); box != boxes_.end()) {
    box->second->SetCheck(checked ? BF_CHECKED : BF_UNCHECKED);
  }
}

// Enabling or disabling leaves the tick as it is, and IsChecked still reports it, so code that
// rules a choice out must clear the box as well.
void TMatrixOptionsDialog::EnableBox(int id, bool enable) {
  if (const auto box = boxes_.find(id); box != boxes_.end()) {
    box->second->EnableWindow(enable);
  }
}

void TMatrixOptionsDialog::SetBoxText(int id, const std::string& text) {
  if (const auto box = boxes_.find(id); box != boxes_.end()) {
    box->second->SetCaption(text);
  }
}

// Both ends are inclusive: AnyChecked(0, 9) looks at ten slots.
bool TMatrixOptionsDialog::AnyChecked(size_t first, size_t last) const {
  for (size_t slot = first; slot <= last; ++slot) {
    if (IsChecked(StatisticId(slot))) {
      return true;
    }
  }
  return false;
}

// Inclusive like AnyChecked. Refusals pair the two so that a group with nothing on offer does not
// demand a tick.
bool TMatrixOptionsDialog::AnyPresent(size_t first, size_t last) const {
  for (size_t slot = first; slot <= last; ++slot) {
    if (IsPresent(slot)) {
      return true;
    }
  }
  return false;
}

// The order matters: statistics and display boxes are filled before the dependencies read them,
// and SetupKind comes after both so that a derived class can override the result. setupDone_ is
// set last, because filling the title can raise the same change notification as typing and would
// otherwise mark the title as modified.
bool TMatrixOptionsDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  title_.SetText(matrix_.GetTitle());
  // A table entry is 0 for a statistic that is not available, 1 for available but not shown and 2
  // for shown. With {2, 0, 1} the first box is ticked, the second disabled and the third enabled
  // but clear.
  for (size_t slot = 0; slot < table_.size(); ++slot) {
    EnableBox(StatisticId(slot), table_[slot] != 0);
    SetChecked(StatisticId(slot), table_[slot] == 2);
  }
  // The flags record what is hidden while these boxes say what is displayed, hence the inverted
  // tests.
  const uint16_t flags = matrix_.GetFlags();
  SetChecked(kDisplayTitlesId, (flags & kTitlesHidden) == 0);
  SetChecked(kDisplayFootnotesId, (flags & kFootnotesHidden) == 0);
  SetChecked(kDisplayFlagsId, (flags & kFlagsHidden) == 0);
  pageNames_ = matrix_.HasPageNames();
  UpdateDisplayTitles(true);
  std::vector<std::pair<int, int>> dependencies = Dependencies();
  if (FootnotesFollowFlagsAtSetup()) {
    dependencies.emplace_back(kDisplayFlagsId, kDisplayFootnotesId);
  }
  // Only dependents of a clear master are touched here. One whose master is ticked keeps its
  // stored state, whereas FollowMaster would tick it.
  for (const auto& [master, dependent] : dependencies) {
    if (!IsChecked(master)) {
      SetChecked(dependent, false);
      EnableBox(dependent, false);
    }
  }
  SetupKind();
  setupDone_ = true;
  return result;
}

// With neither title text nor page names there is nothing to display, so the box is cleared and
// disabled. At setup a stored "hidden" choice is kept; afterwards an edit that leaves text in the
// field ticks a clear box. With page names alone the box stays enabled but is not ticked for the
// user.
void TMatrixOptionsDialog::UpdateDisplayTitles(bool atSetup) {
  const bool hasText = !title_.GetText().empty();
  const bool enable = hasText || pageNames_;
  EnableBox(kDisplayTitlesId, enable);
  if (!enable) {
    SetChecked(kDisplayTitlesId, false);
  } else if (!atSetup && !IsChecked(kDisplayTitlesId)) {
    SetChecked(kDisplayTitlesId, hasText);
  }
}

// The dependent takes over the master's state, both tick and enabling. A dependent in the
// statistics range must also be present in the table; other ids, such as the footnotes box, have
// no such condition. The range test comes first, so a negative slot is never cast to size_t.
void TMatrixOptionsDialog::FollowMaster(int master, int dependent) {
  const int slot = dependent - firstId_;
  const bool statistic = slot >= 0 && slot < static_cast<int>(table_.size());
  const bool on = IsChecked(master) && (!statistic || IsPresent(static_cast<size_t>(slot)));
  SetChecked(dependent, on);
  EnableBox(dependent, on);
}

void TMatrixOptionsDialog::EnTitleChange() {
  if (!setupDone_) {
    return;
  }
  titleModified_ = true;
  UpdateDisplayTitles(false);
  DisplayChanged();
}

void TMatrixOptionsDialog::DisplayChanged() {
  changed_ = true;
}

void TMatrixOptionsDialog::RowClicked(int) {
  changed_ = true;
}

// An id is matched against the display boxes, then the row boxes, then the statistics range, and
// the first match ends the search.
void TMatrixOptionsDialog::CmBox(uint32_t command) {
  const int id = static_cast<int>(command);
  if (!setupDone_ || !HasBox(id)) {
    return;
  }
  if (id == kDisplayFlagsId) {
    FollowMaster(kDisplayFlagsId, kDisplayFootnotesId);
  }
  if (id == kDisplayTitlesId || id == kDisplayFootnotesId || id == kDisplayFlagsId) {
    DisplayChanged();
    return;
  }
  for (const auto& [box, bit] : RowBoxes()) {
    if (box == id) {
      RowClicked(id);
      return;
    }
  }
  if (id >= firstId_ && id < firstId_ + static_cast<int>(table_.size())) {
    statisticsChanged_ = true;
    changed_ = true;
    // Dependents are settled before StatisticClicked, so that an override sees their final state.
    for (const auto& [master, dependent] : Dependencies()) {
      if (master == id) {
        FollowMaster(master, dependent);
      }
    }
    StatisticClicked();
  }
}

void TMatrixOptionsDialog::CmOk() {
  // The block ends the wait cursor's lifetime before the message box opens. A refusal returns with
  // the dialog still open and nothing applied.
  std::optional<std::string> refusal;
  {
    TWaitCursor wait;
    if (const std::string text = Refusal(); !text.empty()) {
      refusal = text;
    }
  }
  if (refusal) {
    MessageBox("ALERT:\n\n" + *refusal, "Options", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The choices are read before the dialog closes; they are applied after.
  const std::string title = title_.GetText().substr(0, kMaxTitle);
  std::vector<int32_t> table(table_.begin(), table_.end());
  if (statisticsChanged_) {
    // Entries of 0 stay 0, so an unavailable statistic cannot become available here. From {2, 0,
    // 1}, clearing the first box and ticking the third gives {1, 0, 2}.
    for (size_t slot = 0; slot < table.size(); ++slot) {
      if (table[slot] != 0) {
        table[slot] = IsChecked(StatisticId(slot)) ? 2 : 1;
      }
    }
  }
  uint16_t flags = matrix_.GetFlags();
  // Changes one bit and leaves the matrix's other flags as they were read.
  const auto put = [&flags](uint16_t bit, bool set) {
    flags = static_cast<uint16_t>(set ? flags | bit : flags & ~bit);
  };
  put(kTitlesHidden, !IsChecked(kDisplayTitlesId));
  put(kFootnotesHidden, !IsChecked(kDisplayFootnotesId));
  put(kFlagsHidden, !IsChecked(kDisplayFlagsId));
  // Row boxes are not inverted: a ticked box sets its bit.
  for (const auto& [box, bit] : RowBoxes()) {
    put(bit, IsChecked(box));
  }
  TDialog::CmOk();
  // The title goes first, so if SetTitle raises, the table and flags keep their old values. The
  // error is shown over the parent because this dialog has already been closed.
  try {
    if (titleModified_) {
      matrix_.SetTitle(title.c_str());
    }
    std::copy(table.begin(), table.end(), table_.begin());
    matrix_.SetFlags(flags);
  } catch (const QmException& exception) {
    ShowExceptionDialog(GetParent(), exception);
  }
}

void TMatrixOptionsDialog::CmHelp() {
  ShowHelpTopic(this, helpTopic_);
}

TIncidenceOptionsDialog::TIncidenceOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session,
                                                 std::span<int32_t> table, bool* statisticsChanged,
                                                 const std::string& templateName)
    : TMatrixOptionsDialog(parent, matrix, session, table, kFirstId, templateName,
                           session.GetSessionType() == TSession::kFrequency ? "Options_for_a_Frequency_Matrix"
                                                                            : "Options_for_a_Rate_Matrix"),
      statisticsChangedOut_(statisticsChanged) {
  // Cleared at once, so the caller reads false if the dialog is cancelled without OK being
  // pressed.
  if (statisticsChangedOut_ != nullptr) {
    *statisticsChangedOut_ = false;
  }
}

void TIncidenceOptionsDialog::SetupKind() {
  const int32_t statistic = session_.GetStatistic();
  const bool trends = statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends;
  if (trends) {
    SetBoxText(kFirstId, "&Rates/Trends");
  }
  const uint16_t flags = matrix_.GetFlags();
  // The PC and APC row boxes are offered for a trend statistic or when trends are calculated on
  // frequencies. The rate row box goes with them, except when trends on frequencies run without
  // count rows; then it is disabled.
  if (trends || session_.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0) {
    SetChecked(kPcRowsId, (flags & 0x2000) != 0);
    SetChecked(kApcRowsId, (flags & 0x4000) != 0);
    if (session_.GetParameter(rate_parameters::kTrendsOnFrequencies) == 0 ||
        session_.GetParameter(rate_parameters::kIncludeCountRows) != 0) {
      SetChecked(kRateRowsId, (flags & 0x200) != 0);
    } else {
      EnableBox(kRateRowsId, false);
    }
  } else {
    EnableBox(kRateRowsId, false);
    EnableBox(kPcRowsId, false);
    EnableBox(kApcRowsId, false);
  }
  SetChecked(kZeroRowsId, (flags & kZeroRowsHidden) != 0);
  EnableBox(kZeroRowsId, IsPresent(3));
}

std::vector<std::pair<int, uint16_t>> TIncidenceOptionsDialog::RowBoxes() const {
  return {{kZeroRowsId, kZeroRowsHidden}, {kPcRowsId, 0x2000}, {kApcRowsId, 0x4000}, {kRateRowsId, 0x200}};
}

// Besides one statistic from slots 0 to 9, some row type must remain visible. With trends on
// frequencies and no count rows, ticking the PC and APC boxes already hides every offered type and
// is refused; otherwise the rate row box must be ticked too.
std::string TIncidenceOptionsDialog::Refusal() const {
  if (!AnyChecked(0, 9)) {
    return kOneStatistic;
  }
  if (IsChecked(kPcRowsId) && IsChecked(kApcRowsId)) {
    const bool rateRowsOffered = session_.GetParameter(rate_parameters::kTrendsOnFrequencies) == 0 ||
                                 session_.GetParameter(rate_parameters::kIncludeCountRows) != 0;
    if (!rateRowsOffered || IsChecked(kRateRowsId)) {
      return "Not all row types can be hidden.";
    }
  }
  return {};
}

// The display boxes and the title count as statistics changes here.
void TIncidenceOptionsDialog::DisplayChanged() {
  TMatrixOptionsDialog::DisplayChanged();
  statisticsChanged_ = true;
}

// The result is also true after an edit to the title or a display box alone, since DisplayChanged
// sets the same flag.
void TIncidenceOptionsDialog::CmOk() {
  TMatrixOptionsDialog::CmOk();
  if (statisticsChangedOut_ != nullptr) {
    *statisticsChangedOut_ = statisticsChanged_;
  }
}

TSurvivalOptionsDialog::TSurvivalOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session,
                                               std::span<int32_t> table, const std::string& templateName)
    : TMatrixOptionsDialog(parent, matrix, session, table, kFirstId, templateName, "Options_for_a_Survival_Matrix") {}

void TSurvivalOptionsDialog::SetupKind() {
  if (session_.GetStatistic() == statistic_codes::kCauseSpecificSurvival) {
    SetBoxText(125, "&Cause-Specific");
    SetBoxText(133, "&Cause-Specific");
  }
  SetChecked(kZeroRowsId, (matrix_.GetFlags() & kZeroRowsHidden) != 0);
  // The zero-rows box is enabled only if the first page has flag 0x80 or 0x400 and its first
  // column label has the top bit set. The count tests come first so that page 0 and label 0 are
  // not fetched from an empty matrix.
  bool summaryRows = false;
  if (matrix_.GetNumPages() > 0) {
    const VellMatrix2& page = *matrix_.GetPage(0);
    summaryRows = (page.GetFlags() & (0x80 | 0x400)) != 0 && page.GetNumColLabels() > 0 &&
                  (page.GetColLabel(0)->GetFlags() & 0x80000000u) != 0;
  }
  EnableBox(kZeroRowsId, summaryRows);
  UpdateErrorControls();
}

// The first list holds control ids, the second table slots. The error boxes are usable while at
// least one of their statistics is ticked, and are cleared when none is. If 130 is the last one
// ticked of the first group, clearing it clears and disables slots 19 and 20; ticking it again
// enables those present but does not tick them.
void TSurvivalOptionsDialog::UpdateErrorControls() {
  const auto follow = [this](std::initializer_list<int> statistics, std::initializer_list<size_t> errorSlots) {
    bool any = false;
    for (const int id : statistics) {
      any = any || IsChecked(id);
    }
    for (const size_t slot : errorSlots) {
      EnableBox(StatisticId(slot), any && IsPresent(slot));
      if (!any) {
        SetChecked(StatisticId(slot), false);
      }
    }
  };
  follow({125, 127, 129, 130}, {19, 20});
  follow({133, 135, 136}, {17, 18});
}

// Slots 11 to 16 are the summary group and 0 to 10 the detail group. Each is checked only if the
// session asks for it and something in it is present. The error slots 17 to 20 belong to neither,
// so ticking one does not satisfy a group.
std::string TSurvivalOptionsDialog::Refusal() const {
  if (session_.GetParameter(survival_parameters::kCumulativeSummary) != 0 && AnyPresent(11, 16) &&
      !AnyChecked(11, 16)) {
    return "At least one summary statistic must be selected.";
  }
  if (session_.GetParameter(survival_parameters::kStandardLifeTable) != 0 && AnyPresent(0, 10) && !AnyChecked(0, 10)) {
    return "At least one detail statistic must be selected.";
  }
  return {};
}

void TSurvivalOptionsDialog::RowClicked(int id) {
  TMatrixOptionsDialog::RowClicked(id);
  zeroRowsChanged_ = true;
}

TSIROptionsDialog::TSIROptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session,
                                     std::span<int32_t> table, const std::string& templateName)
    : TMatrixOptionsDialog(parent, matrix, session, table, kFirstId, templateName, "Options_for_an_MP-SIR_Matrix") {}

std::string TSIROptionsDialog::Refusal() const {
  return AnyChecked(0, 11) ? std::string() : kOneStatistic;
}

TSIRFreqOptionsDialog::TSIRFreqOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session,
                                             std::span<int32_t> table, const std::string& templateName)
    : TMatrixOptionsDialog(parent, matrix, session, table, kFirstId, templateName, "Options_for_a_Frequency_Matrix") {}

void TSIRFreqOptionsDialog::SetupKind() {
  SetChecked(kZeroRowsId, (matrix_.GetFlags() & kZeroRowsHidden) != 0);
}

std::string TSIRFreqOptionsDialog::Refusal() const {
  return AnyChecked(0, 2) ? std::string() : kOneStatistic;
}

TPrevOptionsDialog::TPrevOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session,
                                       std::span<int32_t> table, const std::string& templateName)
    : TMatrixOptionsDialog(parent, matrix, session, table, kFirstId, templateName,
                           "Options_for_an_LD_Prevalence_Matrix") {}

// The two slot groups are judged separately: ticks in 0 to 10 do not make up for an empty 11 to
// 21. A group with no statistic present is passed over.
std::string TPrevOptionsDialog::Refusal() const {
  if ((AnyPresent(0, 10) && !AnyChecked(0, 10)) || (AnyPresent(11, 21) && !AnyChecked(11, 21))) {
    return "At least one statistic must be selected for each page.";
  }
  return {};
}
