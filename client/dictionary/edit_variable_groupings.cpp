// The variable editor's codes: the values list and the groupings read from the variable's format, the Selected
// text and the value selection turned into a grouping, Add All and Add Rest, the unused codes, and the format
// built on OK.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/dictionary/add_rest_dialog.h"
#include "client/dictionary/edit_variable_dialog.h"
#include "client/shell/exception_dialog.h"
#include "engine/catalog/ob_database.h"
#include "engine/subset/dict_update.h"
#include "engine/subset/statement_text.h"
#include "engine/values/value_conversion.h"
#include "engine/values/value_range.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"

namespace {

constexpr const char* kClass = "TEditVariableDialog";

}  // namespace

// Works on a copy, so text keeps its old content when the conversion fails. Only the invalid-value
// exception becomes false; others go on to the caller.
bool TEditVariableDialog::Convert(std::string& text, int16_t direction) const {
  try {
    QmString converted(text.c_str());
    ConvertValueList(converted, direction, conversionType_, conversionOffset_, conversionMin_, conversionMax_);
    text = converted.GetCString();
    return true;
  } catch (const xConvertInvalidValue&) {
    return false;
  }
}

// The codes are padded before the conversion, so the fallback is padded too: code 5 at width 3
// gives "005".
std::string TEditVariableDialog::DisplayCodes(const std::vector<TCodeRange>& ranges) const {
  std::string text = WriteCodeRanges(ranges, codeWidth_);
  std::string display = text;
  return Convert(display, 1) ? display : text;
}

// A text that does not convert looks the same as one without codes, so typed text has to pass
// ValidateSelectedText before it is stored. The ranges are returned as read; callers that need
// them merged do it themselves.
std::vector<TCodeRange> TEditVariableDialog::StoredRanges(const std::string& typed) const {
  std::string stored = typed;
  return Convert(stored, 0) ? ReadCodeRanges(stored) : std::vector<TCodeRange>();
}

// The list box, labels_ and labelled_ are filled from the same codes in the same order. A grouping
// stores positions in that order rather than codes, so the three must stay aligned for as long as
// the dialog is open.
void TEditVariableDialog::FillValues() {
  const QmFormat& base = request_.BaseFormat;
  if (base.GetNumLines() == 0) {
    return;
  }
  std::vector<TCodeRange> offered;
  bool restricted = false;
  if (request_.Kind == DictUpdateStruct::kAgeAtPrevalence) {
    const std::string select = Database().GetDatabaseKey("AgeSelectVar", false).GetCString();
    // The codes on offer follow the tilde: "X~10-20" offers 10 to 20. The separate flag tells a
    // key without a tilde, which restricts nothing, from one whose tilde is followed by no ranges,
    // which offers nothing.
    if (const size_t tilde = select.find('~'); tilde != std::string::npos) {
      offered = MergeCodeRanges(ReadCodeRanges(select.substr(tilde + 1)));
      restricted = true;
    }
  }
  std::vector<int64_t> codes;
  std::vector<std::string> texts;
  for (int32_t index = 0; index < base.GetNumLines(); ++index) {
    const QmFormatLine& line = base.GetLine(index);
    // Lines skipped here get no position, so the position in the list is not the line's index in
    // the base format.
    if (!line.GetIsUniqueValue()) {
      continue;
    }
    const int64_t code = ReadLeadingNumber(line.GetValue());
    if (restricted && std::none_of(offered.begin(), offered.end(), [code](const TCodeRange& range) {
          return code >= range.low && code <= range.high;
        })) {
      continue;
    }
    std::string text = TrimBlanks(line.GetLabel());
    if (request_.Kind == DictUpdateStruct::kAgeAtPrevalence) {
      text += " at prev date";
    }
    codes.push_back(code);
    texts.push_back(text);
  }
  int widest = 0;
  {
    TClientDC dc(values_);
    // A device context starts out with the system font; the list's own font must be selected for
    // the measured widths to match what is drawn.
    dc.SelectObject(values_.GetWindowFont());
    for (size_t position = 0; position < texts.size(); ++position) {
      values_.AddString(texts[position]);
      values_.SetItemData(static_cast<int>(position), static_cast<uintptr_t>(codes[position]));
      widest = std::max(widest, dc.GetTextExtent(texts[position]).cx);
    }
  }
  // A list box does not work out its scroll width from its items; without this, long labels could
  // not be scrolled into view.
  values_.SetHorizontalExtent(widest + 5);
  labels_ = std::move(texts);
  labelled_.Assign(std::move(codes));
}

// Splits a format line into the two parts a grouping keeps: the code text that can be typed, held
// as the TGrouping's name, and runs of positions for labelled codes. The name shown to the user is
// not in here; it is the text of the list row.
TGrouping TEditVariableDialog::CreateValueArray(const QmFormatLine& line) const try {
  TGrouping grouping;
  const std::string label = line.GetLabel();
  // An all-values label is itself the typed text, so "* 000-127" gives "000-127" and no labelled
  // positions.
  if (label.rfind("* ", 0) == 0) {
    grouping.SetName(label.substr(2).c_str());
    return grouping;
  }
  std::string typed;
  std::vector<int32_t> positions;
  for (const TCodeRange& range : ReadCodeRanges(line.GetValue())) {
    // The all-values line's bounds are 32-bit numbers: a wider code lies outside them.
    if (HasAllValues() && range.low >= INT32_MIN && range.high <= INT32_MAX &&
        FormatCoversRange(request_.BaseFormat, static_cast<int32_t>(range.low), static_cast<int32_t>(range.high))) {
      typed += typed.empty() ? "" : ",";
      typed += DisplayCodes({range});
    }
    // Done for a range accepted as typed text as well, so a code that is both covered and labelled
    // appears in both parts.
    for (const auto& [first, last] : labelled_.PositionRuns(range.low, range.high)) {
      for (int32_t position = first; position <= last; ++position) {
        positions.push_back(position);
      }
    }
  }
  // Ranges may come in any order and meet the same position twice: 4, 2, 3, 3 becomes 2, 3, 4 and
  // then the single run 2 to 4.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (const auto& [first, last] : ConsecutiveRuns(positions)) {
    grouping.AddRange(THighLow(static_cast<uint16_t>(first), static_cast<uint16_t>(last)));
  }
  if (!typed.empty()) {
    grouping.SetName(typed.c_str());
  }
  return grouping;
}
QM_TRAIL("CreateValueArray()", kClass)

void TEditVariableDialog::FillGroupings() try {
  const QmFormat& format = request_.Format;
  std::vector<std::string> names;
  std::vector<TGrouping> groupings;
  for (int32_t index = 0; index < format.GetNumLines(); ++index) {
    const QmFormatLine& line = format.GetLine(index);
    std::string text = line.GetLabel();
    // The prefix is taken off the first line alone, where it marks all values; a later label keeps
    // its "* " as part of the name.
    if (index == 0 && text.rfind("* ", 0) == 0) {
      text = text.substr(2);
    }
    names.push_back(text);
    groupings.push_back(CreateValueArray(line));
  }
  AppendGroupings(names, std::move(groupings));
  if (keepsMarks_) {
    marks_ = pendingMarks_;
    // Keeps one mark per grouping: with 3 marks and 5 groupings the last two count as marked, and
    // surplus marks are dropped. CmOk indexes marks_ by row and depends on this.
    marks_.resize(groupingData_.size(), true);
  }
}
QM_TRAIL("FillGroupings()", kClass)

bool TEditVariableDialog::ValidateSelectedText() {
  const std::string text = selected_.GetText();
  if (!HasAllValues() || text.empty()) {
    return true;
  }
  // The early return above makes front and back valid here, as both need a text that is not empty.
  bool valid = text.front() != '-' && text.front() != ',' && text.back() != '-' && text.back() != ',';
  for (const char* bad : {",,", ",-", "-,", "--"}) {
    valid = valid && text.find(bad) == std::string::npos;
  }
  // Goes through the pieces between commas. For "1-3,7" start moves from 0 to 4 and then to 6,
  // past the length of 5, which ends the loop after the last piece.
  for (size_t start = 0; valid && start <= text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    std::string piece = text.substr(start, comma - start);
    start = comma + 1;
    // Converted first because the base format's ranges are in stored form, and the comparison
    // below has to use the same form.
    if (!Convert(piece, 0)) {
      valid = false;
      break;
    }
    int32_t low = 0;
    int32_t high = 0;
    ParseRange(piece.c_str(), low, high);
    // Refuses a reversed range such as "5-3" as well as one the base format does not cover.
    valid = low <= high && FormatCoversRange(request_.BaseFormat, low, high);
  }
  if (!valid) {
    MessageBox("ALERT:\n\nThe specified range is not valid.", "Range", MB_OK | MB_ICONEXCLAMATION);
  }
  return valid;
}

TGrouping TEditVariableDialog::GroupingOfSelection() const {
  TGrouping grouping;
  std::string typed = selected_.GetText();
  if (!typed.empty() && HasAllValues()) {
    // Overlapping entries are joined, so without a conversion "3-5,1-4" at width 3 is kept as
    // "001-005". This lets BuildFormat recognise equal groupings that were typed differently.
    const std::vector<TCodeRange> merged = MergeCodeRanges(StoredRanges(typed));
    if (conversionType_ == kConversionNone) {
      typed = WriteCodeRanges(merged, codeWidth_);
    } else {
      std::string display = WriteCodeRanges(merged, 0);
      if (Convert(display, 1)) {
        typed = display;
        // After an offset conversion the text is still numeric and can be read again and padded.
        // The other conversions keep the converted text unpadded. If converting back fails, the
        // text stays as it was typed.
        if (conversionType_ == kConversionOffset) {
          typed = WriteCodeRanges(ReadCodeRanges(display), codeWidth_);
        }
      }
    }
  }
  if (!typed.empty()) {
    grouping.SetName(typed.c_str());
  }
  // Selected positions 2, 3, 4 and 7 become the ranges 2 to 4 and 7 to 7.
  for (const auto& [first, last] : ConsecutiveRuns(values_.GetSelIndexes())) {
    grouping.AddRange(THighLow(static_cast<uint16_t>(first), static_cast<uint16_t>(last)));
  }
  return grouping;
}

void TEditVariableDialog::ShowGrouping(int row) {
  // With several rows selected no single grouping can be shown, so the value controls are left
  // alone.
  if (groupings_.GetSelectedCount() > 1 || row < 0 || row >= GroupingCount()) {
    return;
  }
  SetRedraw(false);
  values_.SetSelIndex(-1);
  const TGrouping& grouping = groupingData_[static_cast<size_t>(row)];
  selected_.SetText(grouping.GetName());
  for (int32_t index = 0; index < grouping.GetNumRanges(); ++index) {
    const THighLow range = grouping.GetRange(index);
    // The counter is wider than the 16-bit bounds; a 16-bit one would wrap round after 65535 and
    // never pass a range that ends there.
    for (uint32_t position = range.GetLow(); position <= range.GetHigh(); ++position) {
      values_.SetSel(static_cast<int>(position), true);
    }
  }
  SetRedraw(true);
}

TGrouping TEditVariableDialog::GetMissingValues() const try {
  TGrouping missing;
  if (HasAllValues()) {
    std::string all = allValues_;
    // allValues_ is display text, while the subtraction works on stored codes. With 0-127 on offer
    // and 0-9 and 20-30 in use, 10-19 and 31-127 remain.
    if (Convert(all, 0)) {
      std::vector<TCodeRange> used;
      for (const TGrouping& grouping : groupingData_) {
        const std::vector<TCodeRange> ranges = StoredRanges(grouping.GetName());
        used.insert(used.end(), ranges.begin(), ranges.end());
      }
      const std::vector<TCodeRange> rest =
          SubtractCodeRanges(MergeCodeRanges(ReadCodeRanges(all)), MergeCodeRanges(std::move(used)));
      if (!rest.empty()) {
        missing.SetName(DisplayCodes(rest).c_str());
      }
    }
  }
  std::vector<bool> used(static_cast<size_t>(labelled_.Count()), false);
  for (const TGrouping& grouping : groupingData_) {
    for (int32_t index = 0; index < grouping.GetNumRanges(); ++index) {
      const THighLow range = grouping.GetRange(index);
      // The second condition keeps a range that reaches past the listed values from writing
      // outside the vector.
      for (uint32_t position = range.GetLow(); position <= range.GetHigh() && position < used.size(); ++position) {
        used[position] = true;
      }
    }
  }
  std::vector<int32_t> unused;
  // Walking upwards gives the positions in ascending order without repeats, as the grouping into
  // runs needs.
  for (size_t position = 0; position < used.size(); ++position) {
    if (!used[position]) {
      unused.push_back(static_cast<int32_t>(position));
    }
  }
  for (const auto& [first, last] : ConsecutiveRuns(unused)) {
    missing.AddRange(THighLow(static_cast<uint16_t>(first), static_cast<uint16_t>(last)));
  }
  return missing;
}
QM_TRAIL("GetMissingValues()", kClass)

void TEditVariableDialog::AddAllOrRest(bool rest) try {
  TGrouping working;
  if (rest) {
    working = GetMissingValues();
    if (!working.IsDefined()) {
      MessageBox("ALERT:\n\nAll values are already in use.", "Add Rest", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  } else {
    if (HasAllValues()) {
      working.SetName(allValues_.c_str());
    }
    if (labelled_.Count() > 0) {
      // The check for a count above zero matters: with no labelled codes, Count() - 1 would be -1
      // and turn into 65535 in the cast.
      working.AddRange(THighLow(0, static_cast<uint16_t>(labelled_.Count() - 1)));
    }
  }
  const int answer = TAddRestDialog(this, rest).Execute();
  if (answer == IDCANCEL) {
    return;
  }
  bool truncated = false;
  const std::string tooMany =
      "ERROR:\n\nToo many groupings.  A maximum of " + std::to_string(kMaxGroupings) + " groupings are allowed.";
  if (answer == TAddRestDialog::kOneGroupingId) {
    // A single grouping takes the whole of working, typed codes and labelled positions alike, and
    // goes straight into renaming so that the general name can be replaced.
    const std::string name = GetUniqueGroupingName(rest ? "Remaining values" : "All Values", nullptr, truncated);
    if (GroupingCount() >= kMaxGroupings) {
      MessageBox(tooMany, "Add", MB_OK | MB_ICONSTOP);
      return;
    }
    InsertGrouping(-1, name, working);
    UpdateButtons();
    StartRename(GroupingCount() - 1);
    return;
  }
  const bool byCodes = answer == TAddRestDialog::kNamesByCodesId;
  const std::vector<TCodeRange> typed = StoredRanges(working.GetName());
  // The names made from codes share the width of the largest code on offer: with 127 as the
  // largest, code 7 is named "007".
  int nameWidth = 1;
  for (const TCodeRange& range : allRanges_) {
    nameWidth = std::max(nameWidth, DecimalDigits(range.high));
  }
  nameWidth = std::max(nameWidth, DecimalDigits(labelled_.Largest()));
  // Handed to GetUniqueGroupingName so that a proposed name can be compared with the rows already
  // there; the new rows reach the list only through AppendGroupings at the end.
  std::vector<std::string> present;
  for (int row = 0; row < GroupingCount(); ++row) {
    present.push_back(GroupingName(row));
  }
  std::sort(present.begin(), present.end());
  TWaitCursor wait;
  SetRedraw(false);
  bool full = false;
  std::vector<std::string> names;
  std::vector<TGrouping> added;
  const auto append = [&](const std::string& proposed, TGrouping grouping) {
    // Counts the rows in the list together with those still waiting in added. At the limit it sets
    // full instead of showing a message, which ends the loops and still lets what was collected be
    // added.
    if (GroupingCount() + static_cast<int>(added.size()) >= kMaxGroupings) {
      full = true;
      return;
    }
    names.push_back(GetUniqueGroupingName(proposed, &present, truncated));
    added.push_back(std::move(grouping));
  };
  for (const TCodeRange& range : typed) {
    for (int64_t code = range.low; code <= range.high && !full; ++code) {
      // The display text is the grouping's code content whichever naming was chosen, because a
      // TGrouping's name holds its typed codes; the choice affects the row's name alone.
      const std::string display = DisplayCodes({{code, code}});
      append(byCodes ? WriteCodeRanges({{code, code}}, nameWidth) : display, TGrouping(display.c_str()));
    }
  }
  for (int32_t index = 0; index < working.GetNumRanges() && !full; ++index) {
    const THighLow range = working.GetRange(index);
    for (uint32_t position = range.GetLow(); position <= range.GetHigh() && !full; ++position) {
      // A labelled value is stored by its position; its code is looked up just for the name.
      const int64_t code = labelled_.Code(static_cast<int32_t>(position));
      const std::string name =
          byCodes ? WriteCodeRanges({{code, code}}, nameWidth) : labels_[static_cast<size_t>(position)];
      append(name, TGrouping(THighLow(static_cast<uint16_t>(position), static_cast<uint16_t>(position))));
    }
  }
  AppendGroupings(names, std::move(added));
  // Switched on before the messages, so that the lists can repaint behind them.
  SetRedraw(true);
  ResizeColumn();
  groupings_.SetFocus();
  UpdateButtons();
  if (full) {
    MessageBox(tooMany, "Add", MB_OK | MB_ICONSTOP);
  }
  if (truncated) {
    MessageBox("ALERT:\n\nOne or more grouping names truncated to " + std::to_string(kMaxGroupingName) + " characters.",
               "Add All", MB_OK | MB_ICONEXCLAMATION);
  }
} catch (const QmException& exception) {
  // The exception may have come while repainting was off; without this both lists would stay
  // frozen.
  SetRedraw(true);
  ShowExceptionDialog(this, exception);
}

std::string TEditVariableDialog::ValueText(const TGrouping& grouping) const {
  // The typed part comes first, padded, then the labelled codes without padding: "001-005" with a
  // labelled code 200 gives "001-005,200".
  std::string text = WriteCodeRanges(StoredRanges(grouping.GetName()), codeWidth_);
  for (int32_t index = 0; index < grouping.GetNumRanges(); ++index) {
    const THighLow range = grouping.GetRange(index);
    if (!range.IsValid()) {
      continue;
    }
    const std::string codes = WriteCodeRanges(labelled_.CodeRuns(range.GetLow(), range.GetHigh()), 0);
    // Runs without codes are left out so that no stray comma ends up in the text.
    if (!codes.empty()) {
      text += text.empty() ? "" : ",";
      text += codes;
    }
  }
  return text;
}

bool TEditVariableDialog::BuildFormat(const std::string& name) {
  QmFormat format;
  format.SetName(name.c_str());
  format.SetDataType('I');
  // Both flags are read from the old format before it is replaced below; reading them later would
  // lose them.
  format.SetCaseSensitive(request_.Format.GetCaseSensitive());
  format.SetEditableByUser(request_.Format.GetEditableByUser());
  request_.Format = format;
  // Maps each value text to the first row that has it, so the message can name both groupings.
  // Only identical texts clash; groupings that merely overlap are accepted.
  std::unordered_map<std::string, int> rows;
  for (int row = 0; row < GroupingCount(); ++row) {
    const std::string label = GroupingName(row);
    const std::string text = ValueText(groupingData_[static_cast<size_t>(row)]);
    if (text.empty()) {
      MessageBox("ALERT:\n\nThe grouping " + label + " does not contain any values.", "ERROR", MB_OK | MB_ICONSTOP);
      return false;
    }
    if (const auto [same, added] = rows.emplace(text, row); !added) {
      MessageBox("ALERT:\n\nThe following groupings:\n\n" + GroupingName(same->second) + "\n" + label +
                     "\n\ncontain identical values.  All groupings must be unique.",
                 "Illegal", MB_OK | MB_ICONSTOP);
      return false;
    }
    // One line per row in row order, so the line index equals the row. The event marks written in
    // CmOk depend on that.
    request_.Format.AddLine(text.c_str(), label.c_str());
  }
  return true;
}
