/*
 * Runs two modal dialogs that work on copies and hand values back to the caller on an accepted OK.
 * The significance dialog turns each level into the digits after "0." and back, and tests the
 * digits before it reads or stores them. The interval dialog turns a choice of button and months
 * into a list of interval numbers, which stays editable by hand. In both, OK validates first,
 * reads the controls next, lets the base class finish and then writes to the caller.
 */
#include "client/sessionui/common/level_dialogs.h"

#include <charconv>
#include <string>

#include "client/shell/help_topics.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "library/core/qm_text_util.h"

namespace {

constexpr int kLevelEditLimit = 5;
constexpr size_t kLevelTextRead = 97;
constexpr size_t kLevelTestRead = 19;

}  // namespace

// Six significant digits are written, and a failed conversion gives an empty string instead of
// part of the buffer.
std::string LevelText(double level) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, level, std::chars_format::general, 6);
  return std::string(text, error == std::errc() ? end : text);
}

TPLevelDialog::TPLevelDialog(TWindow* parent, double* rateLevel, double* apcLevel, double* apcToZeroLevel,
                             double* apcToApcLevel)
    : TDialog(parent, "SigLevelBox"),
      edits_{{{this, kRateLevelId}, {this, kRateLevelId + 1}, {this, kRateLevelId + 2}, {this, kRateLevelId + 3}}},
      levels_{rateLevel, apcLevel, apcToZeroLevel, apcToApcLevel} {}

const TResponseTable& TPLevelDialog::Table() {
  using D = TPLevelDialog;
  static const TResponseTableFor<D> table(
      TDialog::Table(),
      {Command(kHelpId, &D::CmHelp), Command(kDefaultsId, &D::CmDefaults), Command(kSetDefaultId, &D::CmSetDefault)});
  return table;
}

bool TPLevelDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  for (size_t i = 0; i < edits_.size(); ++i) {
    edits_[i].LimitText(kLevelEditLimit);
    ShowLevel(static_cast<int>(i), *levels_[i]);
  }
  return result;
}

// The level as "%g" shows it, from its third character on: 0.05 shows as 05.
void TPLevelDialog::ShowLevel(int index, double level) {
  // The first two characters are dropped as "0.", so a text no longer than that, such as "0",
  // leaves the edit empty.
  const std::string shown = LevelText(level);
  edits_[static_cast<size_t>(index)].SetText(shown.size() > 2 ? shown.substr(2) : "");
}

// "0." followed by the edit's digits: 05 reads 0.05, 5 reads 0.5.
double TPLevelDialog::ReadLevel(int index) const {
  return QmLeadingNumber(("0." + edits_[static_cast<size_t>(index)].GetText().substr(0, kLevelTextRead)).c_str());
}

bool TPLevelDialog::TestLevels() {
  bool all = true;
  for (const TNumberEdit& edit : edits_) {
    const std::string text = edit.GetText().substr(0, kLevelTestRead);
    // Since the digits stand after "0.", any nonzero number here means a level between 0 and 1:
    // "05" gives 5 and passes, "00" gives 0 and is refused.
    if (text.empty() || QmLeadingInteger(text.c_str()) == 0) {
      MessageBox("ALERT:\n\nEach p-value must be between greater than 0 and less than 1.", "Invalid p-value",
                 MB_OK | MB_ICONEXCLAMATION);
      all = false;
    }
  }
  return all;
}

// Fills the edits alone; the caller's levels stay as they are until OK.
void TPLevelDialog::CmDefaults() {
  const TPreferences preferences;
  for (size_t i = 0; i < edits_.size(); ++i) {
    ShowLevel(static_cast<int>(i),
              preferences.GetSignificanceLevel(rate_parameters::kPLevelRate + static_cast<int32_t>(i)));
  }
}

void TPLevelDialog::CmSetDefault() {
  const TObWaitCursor wait;
  if (!TestLevels()) {
    return;
  }
  const TPreferences preferences;
  // The edit's index is added to the first parameter number, so the order of the edits must match
  // the order of those parameters.
  for (size_t i = 0; i < edits_.size(); ++i) {
    preferences.SetSignificanceLevel(rate_parameters::kPLevelRate + static_cast<int32_t>(i),
                                     ReadLevel(static_cast<int>(i)));
  }
}

void TPLevelDialog::CmOk() {
  if (!TestLevels()) {
    return;
  }
  // The four values are collected before the base class ends the dialog, and the caller's
  // variables are written after it.
  std::array<double, 4> read{};
  for (size_t i = 0; i < edits_.size(); ++i) {
    read[i] = ReadLevel(static_cast<int>(i));
  }
  TDialog::CmOk();
  for (size_t i = 0; i < levels_.size(); ++i) {
    *levels_[i] = read[i];
  }
}

void TPLevelDialog::CmHelp() {
  ShowHelpTopic(this, "P-Values_for_Frequency_or_Rate_Sessions");
}

TEstIntervalDialog::TEstIntervalDialog(TWindow* parent, TObIntervalEdit& callerEdit, int16_t monthsPerInterval,
                                       int16_t intervals, bool includeZero, bool yearly)
    : TDialog(parent, "EstIntervalBox"),
      callerEdit_(callerEdit),
      intervals_(this, kIntervalsId, "Summary Intervals", false, false, true, 0),
      specs_(this, kSpecsId),
      choices_{{{this, kAllIntervalsId}, {this, kAnnualId}, {this, kSemiAnnualId}, {this, kEveryId}}},
      months_(this, kMonthsId),
      monthsLabel_(this, kMonthsLabelId),
      monthsPerInterval_(monthsPerInterval),
      intervalCount_(intervals),
      includeZero_(includeZero),
      yearly_(yearly) {}

const TResponseTable& TEstIntervalDialog::Table() {
  using D = TEstIntervalDialog;
  static const TResponseTableFor<D> table(
      TDialog::Table(),
      {Command(kHelpId, &D::CmHelp), Command(kAllIntervalsId, &D::CmIntervalChoice),
       Command(kAnnualId, &D::CmIntervalChoice), Command(kSemiAnnualId, &D::CmIntervalChoice),
       Command(kEveryId, &D::CmIntervalChoice), Notify(kMonthsId, CBN_SELCHANGE, &D::CmIntervalChoice),
       Notify(kIntervalsId, EN_SETFOCUS, &D::EnIntervalsFocus)});
  return table;
}

bool TEstIntervalDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  const int months = monthsPerInterval_;
  // The product is formed in int, so two 16-bit factors cannot overflow it.
  const int total = months * intervalCount_;
  // Yearly data adds no month choices, so the empty box below also disables the "every" button.
  if (!yearly_) {
    for (int k = 1; k <= intervalCount_; ++k) {
      months_.AddString(std::to_string(months * k));
    }
  }
  if (months_.GetCount() > 0) {
    months_.SetSelIndex(0);
  } else {
    choices_[3].EnableWindow(false);
  }
  EnableMonths(false);
  if (yearly_) {
    choices_[1].EnableWindow(false);
    choices_[2].EnableWindow(false);
  } else {
    // A button is offered when its period is a whole number of intervals and fits in the total.
    // Intervals of 4 months allow years (12 / 4 = 3) but not half years, since 6 is no multiple of
    // 4.
    choices_[1].EnableWindow(total >= 12 && (months == 12 || months == 6 || (months >= 1 && months <= 4)));
    choices_[2].EnableWindow(total >= 6 && (months == 6 || (months >= 1 && months <= 3)));
  }
  intervals_.SetText(callerEdit_.GetText());
  // Appended piece by piece: a literal joined to a temporary string makes the optimised build warn.
  std::string specs = "[";
  if (yearly_) {
    specs += "Yearly intervals";
  } else {
    specs += std::to_string(months);
    specs += months == 1 ? " month each" : " months each";
  }
  specs += " with maximum of ";
  specs += std::to_string(intervalCount_);
  specs += ']';
  specs_.SetText(specs);
  return result;
}

void TEstIntervalDialog::EnableMonths(bool enable) {
  months_.EnableWindow(enable);
  monthsLabel_.EnableWindow(enable);
}

void TEstIntervalDialog::CmIntervalChoice() {
  // The four buttons and the month box share this handler, so it reads the buttons' state instead
  // of relying on which control sent the command.
  const bool every = choices_[3].GetCheck() == BF_CHECKED;
  EnableMonths(every);
  const int months = monthsPerInterval_;
  int step = months;
  if (every) {
    // The mask clears the sign bit, which keeps the step from being negative.
    step = static_cast<int>(QmLeadingInteger(months_.GetText().c_str()) & 0x7FFFFFFF);
  } else if (choices_[2].GetCheck() == BF_CHECKED) {
    step = 6;
  } else if (choices_[1].GetCheck() == BF_CHECKED) {
    step = 12;
  }
  // From here the step counts intervals, not months. With 10 intervals of 3 months and the annual
  // button, 12 / 3 gives 4 and the limit is 30 months, so the loop adds 4 and 8 and stops at 36
  // months.
  const int intervalStep = step / months;
  const int limit = months * intervalCount_;
  std::string list = includeZero_ ? "0" : "";
  int last = 0;
  bool appended = false;
  // The enabling rules keep the step at one interval or more for every button that can be chosen.
  for (int k = 1; intervalStep > 0 && months * k * intervalStep <= limit; ++k) {
    last = k * intervalStep;
    if (!list.empty()) {
      list += ',';
    }
    list += std::to_string(last);
    appended = true;
  }
  // The last interval closes the list when the steps do not reach it: 4,8 with 10 intervals
  // becomes 4,8,10. Nothing is added if no step fitted.
  if (appended && last < intervalCount_) {
    list += ',';
    list += std::to_string(intervalCount_);
  }
  intervals_.SetText(list);
}

// A list typed by hand need not match a button, so entering the edit clears the choice and
// disables the months.
void TEstIntervalDialog::EnIntervalsFocus() {
  for (TRadioButton& choice : choices_) {
    choice.Uncheck();
  }
  EnableMonths(false);
}

void TEstIntervalDialog::CmOk() {
  if (!intervals_.Validate()) {
    return;
  }
  // The text is taken while the dialog is still open, and the caller's edit changes after the base
  // class has handled OK.
  const std::string text = intervals_.GetText();
  TDialog::CmOk();
  callerEdit_.SetText(text);
}

void TEstIntervalDialog::CmHelp() {
  ShowHelpTopic(this, "Define_Summary_Intervals");
}
