/*
 * Lets the user edit a working copy of a number filter and see a sample number formatted by it.
 * Set-up fills the controls from the copy; after that, a change in a control rebuilds the copy
 * from the controls and formats the sample again. OK rebuilds it once more and writes it to the
 * caller's filter, held by reference, so that filter must outlive the dialog.
 */
#include "client/results/filter_number_dialog.h"

#include <optional>
#include <string>

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "library/core/qm_exception.h"
#include "platform/ui/string_table.h"

namespace {

constexpr int kSampleLength = 100;
constexpr double kDoubleSample = -5555555.5556;
constexpr int32_t kLongSample = -5555555;
// Four digits, because the seven of the other samples would not fit in 16 bits.
constexpr int16_t kShortSample = -5555;

}  // namespace

TFilterNumberDialog::TFilterNumberDialog(TWindow* parent, QmNumberFilter& filter, char kind)
    : TDialog(parent, "FilterNumberBox"),
      rounding_(this, kRoundingId),
      thousands_(this, kThousandsId),
      prefixUsed_(this, kPrefixUsedId),
      prefix_(this, kPrefixId),
      suffixUsed_(this, kSuffixUsedId),
      suffix_(this, kSuffixId),
      sample_(this, kSampleId),
      filter_(filter),
      kind_(kind) {
  working_ = filter;
}

const TResponseTable& TFilterNumberDialog::Table() {
  using D = TFilterNumberDialog;
  static const TResponseTableFor<D> table(
      TDialog::Table(),
      {Command(kHelpId, &D::CmHelp), Command(kThousandsId, &D::UpdateSample), Command(kPrefixUsedId, &D::UpdateSample),
       Command(kSuffixUsedId, &D::UpdateSample), Notify(kRoundingId, CBN_SELCHANGE, &D::UpdateSample),
       Notify(kPrefixId, EN_CHANGE, &D::UpdateSample), Notify(kSuffixId, EN_CHANGE, &D::UpdateSample)});
  return table;
}

int TFilterNumberDialog::UnitPosition() const {
  // The whole text must match, so "10" is not taken for "1"; -1 searches from the top of the list.
  return rounding_.FindStringExact("1", -1);
}

bool TFilterNumberDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  // The string ids must run without a gap, as the first empty text ends the list.
  for (uint32_t id = kFirstRoundingString;; ++id) {
    const std::string text = LoadString(id);
    if (text.empty()) {
      break;
    }
    rounding_.AddString(text);
  }
  const int unit = UnitPosition();
  rounding_.SetSelIndex(unit);
  // "$" and "%" are only suggestions: they stay out of the filter until their boxes are checked.
  prefix_.SetText("$");
  suffix_.SetText("%");
  thousands_.SetCheck(working_.GetThousandSeparator() ? BF_CHECKED : BF_UNCHECKED);
  const int place = working_.GetRoundingPlace();
  // Inverse of the mapping in BuildFilter: with "1" at position 9, place -2 selects position 7 and
  // place 3 position 11. Places 0 and 1 both select "1".
  rounding_.SetSelIndex(place <= 0 ? unit + place : unit + place - 1);
  const std::string prefix = working_.GetPrefix();
  prefixUsed_.SetCheck(prefix.empty() ? BF_UNCHECKED : BF_CHECKED);
  if (!prefix.empty()) {
    prefix_.SetText(prefix);
  }
  const std::string suffix = working_.GetSuffix();
  suffixUsed_.SetCheck(suffix.empty() ? BF_UNCHECKED : BF_CHECKED);
  if (!suffix.empty()) {
    suffix_.SetText(suffix);
  }
  setupDone_ = true;
  UpdateSample();
  return result;
}

void TFilterNumberDialog::BuildFilter() try {
  // Filling the edits already sends change notifications; without this test, half-filled controls
  // would overwrite the working filter.
  if (!setupDone_) {
    return;
  }
  working_.SetThousandSeparator(thousands_.GetCheck() == BF_CHECKED);
  const int position = rounding_.GetSelIndex();
  const int unit = UnitPosition();
  const bool fraction = position < unit;
  // With "1" at position 9, position 7 gives place -2 and 2 decimals, position 9 place 1 and
  // position 11 place 3, both without decimals.
  working_.SetRoundingVars(static_cast<int16_t>(fraction ? position - unit : position - unit + 1));
  working_.SetDecimalPlaces(static_cast<int16_t>(fraction ? unit - position : 0));
  const auto affix = [](const TCheckBox& used, const TEdit& edit) {
    return used.GetCheck() == BF_CHECKED ? edit.GetText().substr(0, kAffixLength) : std::string();
  };
  working_.SetPrefixVars(affix(prefixUsed_, prefix_).c_str());
  working_.SetSuffixVars(affix(suffixUsed_, suffix_).c_str());
}
QM_TRAIL_STD("BuildFilter()", "TFilterNumberDialog")

void TFilterNumberDialog::UpdateSample() {
  try {
    BuildFilter();
    char text[kSampleLength] = {};
    switch (kind_) {
      case 'I':
        working_.FilterValue(text, kSampleLength, kLongSample);
        break;
      case 'S':
        working_.FilterValue(text, kSampleLength, kShortSample);
        break;
      default:
        working_.FilterValue(text, kSampleLength, kDoubleSample);
        break;
    }
    sample_.SetText(text);
  } catch (const QmException& exception) {
    ShowExceptionDialog(GetParent(), exception);
  }
}

void TFilterNumberDialog::CmOk() {
  // Kept until the dialog's own OK handling is done; the caller's filter then stays unchanged.
  std::optional<QmException> failure;
  try {
    BuildFilter();
  } catch (const QmException& exception) {
    failure = exception;
  }
  TDialog::CmOk();
  if (failure) {
    ShowExceptionDialog(GetParent(), *failure);
    return;
  }
  filter_ = working_;
}

void TFilterNumberDialog::CmHelp() {
  ShowHelpTopic(this, "Apply_a_Filter_to_a_Matrix");
}
