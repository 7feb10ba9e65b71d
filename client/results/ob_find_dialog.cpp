/*
 * Turns a picked label or a typed text into one whole number and walks the file's records until
 * the chosen field holds it. Choosing a field runs FillValues, which decides which of two value
 * boxes is shown and fills it with labels that carry their numbers as item data. Both find
 * commands end in FindValue, which gets the number from SoughtValue and steps through file_, so a
 * search moves that file's current record. The row is counted along with the records because the
 * grid is addressed by row. Bad input is thrown as an exception and becomes a message in
 * FindValue.
 */
#include "client/results/ob_find_dialog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "client/results/record_grid.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/variable_format.h"
#include "engine/values/value_conversion.h"
#include "library/core/qm_string.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "platform/ui/cursor.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/win_values.h"

namespace {

// Offered for a merged variable with an "other" group; it carries the index just after the last
// format.
constexpr const char* kOtherEntry = "[OTHER]";
// A first label that starts with these two characters switches the dialog to free entry, and the
// rest of that label is the range shown to the user.
constexpr const char* kFreeEntryMark = "* ";

// A dash or comma marks a value that is not a single number: "5-9" and "1,2" count as ranges, "7"
// does not.
bool IsRange(const char* value) {
  return std::strchr(value, '-') != nullptr || std::strchr(value, ',') != nullptr;
}

std::string Trimmed(const std::string& text) {
  // Only spaces are trimmed. A text without any other character must leave early, since substr
  // throws when it is given npos as its start.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The whole number a text begins with (blanks before it allowed); false when it begins with none.
bool LeadingNumber(const char* text, int64_t& value) {
  char* end = nullptr;
  // strtoll reports overflow only through errno, which therefore has to be cleared first; an
  // unmoved end means that no digits were read. Text after the number is ignored, so "12 x" gives
  // 12. On failure value keeps what the caller put in it.
  errno = 0;
  const long long number = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE) {
    return false;
  }
  value = number;
  return true;
}

// The box's entries and the values they carry.
bool HasEntry(const TComboBox& box, const std::string& label, int64_t value) {
  for (int i = 0; i < box.GetCount(); ++i) {
    // Label and value must both match: the same label with another number counts as a different
    // entry.
    if (box.GetString(i) == label && static_cast<int64_t>(static_cast<intptr_t>(box.GetItemData(i))) == value) {
      return true;
    }
  }
  return false;
}

void AddEntry(TComboBox& box, const std::string& label, int64_t value) {
  // The index comes from AddString because a sorted box may insert the entry somewhere other than
  // at its end.
  const int at = box.AddString(label);
  // The value passes through intptr_t here and again in EntryValue, so a negative number such as
  // -1 comes back with its sign from the unsigned item data.
  box.SetItemData(at, static_cast<uintptr_t>(static_cast<intptr_t>(value)));
}

int64_t EntryValue(const TComboBox& box, int index) {
  return static_cast<intptr_t>(box.GetItemData(index));
}

// A malformed typed value, reported with the range of the field.
class xTypedValue {};

}  // namespace

ObFindException::ObFindException(const char* message) {
  SetErrorMessage(message);
  SetClassName("TObFindDialog");
  SetLevel(0);
}

// The grid, the file and the session are held by reference and must outlive the dialog.
TObFindDialog::TObFindDialog(TWindow* parent, TDataTable& grid, QmFile& file, const TSession& session, int32_t field)
    : TDialog(parent, "FindField"),
      valueList_(this, kValueListId),
      valueEdit_(this, kValueEditId),
      fields_(this, kFieldId),
      grid_(grid),
      file_(file),
      session_(session),
      initialField_(field),
      range_(this, kRangeId),
      up_(this, kUpId),
      down_(this, kDownId) {}

const TResponseTable& TObFindDialog::Table() {
  using D = TObFindDialog;
  // Built on the first call and shared by all dialogs of the class. It extends TDialog's table,
  // and its notification refills the value box whenever another field is picked.
  static const TResponseTableFor<D> table(
      TDialog::Table(), {Notify(kFieldId, CBN_SELCHANGE, &D::FillValues), Command(kFindId, &D::CmFind),
                         Command(kFindNextId, &D::CmFindNext), Command(kHelpId, &D::CmHelp)});
  return table;
}

bool TObFindDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  const std::vector<int32_t>& order = grid_.GetColumnOrder();
  for (size_t position = 0; position < order.size(); ++position) {
    const int at = fields_.AddString(file_.FieldGetInfo(order[position]).GetName().GetCString());
    // Each entry carries its column position, not its field number, because FindValue and the grid
    // work with positions. With the column order 4, 2 the entry of field 2 carries 1.
    fields_.SetItemData(at, position);
  }
  if (initialField_ >= 0 && initialField_ < file_.GetNumFields()) {
    // The field is looked up by name, since the grid may not show it as a column; then nothing is
    // selected here.
    const int at = fields_.FindStringExact(file_.FieldGetInfo(initialField_).GetName().GetCString(), -1);
    if (at >= 0) {
      fields_.SetSelIndex(at);
    }
  }
  // FillValues returns before choosing a box when no usable field is selected, so a first state is
  // set here. It is called directly because selecting an entry from code sends no CBN_SELCHANGE.
  ShowValueBox(false);
  FillValues();
  down_.Check();
  return result;
}

void TObFindDialog::FillValues() {
  // Both boxes and the range are emptied before the early return, so nothing of the previous field
  // stays behind.
  valueList_.ClearList();
  valueEdit_.ClearList();
  valueEdit_.SetText({});
  range_.Clear();
  const std::string name = fields_.GetText();
  TSessionVar* variable = session_.GetVariable(name.c_str());
  if (name.empty() || file_.FindFieldNumber(name.c_str()) < 0 || variable == nullptr) {
    return;
  }
  const bool freeEntry =
      variable->GetNumFormats() == 0 || std::strncmp(variable->GetFormat(0)->GetLabel(), kFreeEntryMark, 2) == 0;
  ShowValueBox(freeEntry);
  if (freeEntry) {
    const std::string first = variable->GetNumFormats() > 0 ? variable->GetFormat(0)->GetLabel() : "  ";
    // A first label "* 0-99" shows "0-99". Without formats the two blanks stand in for the label,
    // and the range becomes a single blank.
    range_.SetText(first.size() > 2 ? first.substr(2) : " ");
  }
  TComboBox& box = freeEntry ? valueEdit_ : valueList_;
  if (variable->GetOrigin() == TSessionVar::kMerged) {
    FillMerged(box, *variable);
  } else {
    FillSingleValues(box, *variable);
  }
  // In free entry the list is empty and gets -1. An empty list that is shown gets -1 too, which
  // SoughtValue reports as no value selected.
  valueList_.SetSelIndex(valueList_.GetCount() > 0 ? 0 : -1);
}

// A label without "~" is shown whole.
void TObFindDialog::FillMerged(TComboBox& box, const TSessionVar& variable) {
  for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
    const std::string label = variable.GetFormat(i)->GetLabel();
    // The number carried is the format's index, not its value text: the third format carries 2.
    // Text from "~" onwards is cut from the label.
    AddEntry(box, label.substr(0, label.find('~')), i);
  }
  if (variable.GetAddOther()) {
    AddEntry(box, kOtherEntry, variable.GetNumFormats());
  } else {
    AddEntry(box, " ", kBlankValue);
  }
}

void TObFindDialog::FillSingleValues(TComboBox& box, const TSessionVar& variable) {
  const auto add = [&box](const TSessionVar& from, bool unlessPresent) {
    for (int32_t i = 0; i < from.GetNumFormats(); ++i) {
      const TVariableFormat& format = *from.GetFormat(i);
      int64_t value = 0;
      // A range has no single number that a record could be compared with, so it gets no entry.
      if (IsRange(format.GetValue())) {
        continue;
      }
      LeadingNumber(format.GetValue(), value);
      const std::string label = Trimmed(format.GetLabel());
      if (!unlessPresent || !HasEntry(box, label, value)) {
        AddEntry(box, label, value);
      }
    }
  };
  // The variable's own formats go in first and unchecked. For a user-defined variable the base
  // variable's formats follow, without the pairs already present: after an own "Low" with 1, a
  // base "Low" with 1 is left out and one with 2 is added.
  add(variable, false);
  if (variable.IsUserDefined() && variable.GetOrigin() == TSessionVar::kUser) {
    const TSessionVar* base = session_.GetVariable(variable.GetBaseName());
    if (base != nullptr) {
      add(*base, true);
    }
  }
}

void TObFindDialog::ShowValueBox(bool edit) {
  // SoughtValue and ShowMessage use this flag to pick the box they work with, so it has to change
  // together with the visibility.
  editShown_ = edit;
  valueEdit_.ShowWindow(edit ? SW_SHOW : SW_HIDE);
  valueList_.ShowWindow(edit ? SW_HIDE : SW_SHOW);
}

int32_t TObFindDialog::ChosenPosition() const {
  const int at = fields_.GetSelIndex();
  return at < 0 ? -1 : static_cast<int32_t>(fields_.GetItemData(at));
}

int TObFindDialog::Direction() const {
  return up_.GetCheck() == BF_CHECKED ? -1 : 1;
}

void TObFindDialog::CmFind() {
  if (ChosenPosition() >= 0) {
    FindValue(ChosenPosition(), 0, Direction());
  }
}

// Without a current cell Find Next starts as Find does.
void TObFindDialog::CmFindNext() {
  if (ChosenPosition() >= 0) {
    FindValue(ChosenPosition(), grid_.GetCurrentRow(), Direction());
  }
}

void TObFindDialog::CmHelp() {
  ShowHelpTopic(this, "Search_a_Case_Listing_Matrix");
}

int32_t TObFindDialog::TypedValue(int32_t field, const std::string& typed) const {
  QmString text(typed.substr(0, kMostTypedCharacters).c_str());
  const TCaseListVar* converter = grid_.GetConverter(field);
  // Conversion comes before the number is read, so that a text typed in the column's converted
  // form ends up comparable with the stored values.
  if (converter != nullptr && converter->GetConversionKind() != kConversionNone) {
    ConvertValueList(text, 0, converter->GetConversionKind(), converter->GetConversionOffset(),
                     converter->GetConversionMin(), converter->GetConversionMax());
  }
  int64_t value = 0;
  // The number is read in 64 bits so that one such as 3000000000 is rejected here instead of being
  // cut to 32 bits.
  if (!LeadingNumber(text.GetCString(), value) || value < INT32_MIN || value > INT32_MAX) {
    throw xTypedValue();
  }
  return static_cast<int32_t>(value);
}

int32_t TObFindDialog::SoughtValue(int32_t field) {
  if (!editShown_) {
    const int at = valueList_.GetSelIndex();
    if (at < 0) {
      throw ObFindException("ALERT:\n\nNo value is selected.  This should never happen.");
    }
    return static_cast<int32_t>(EntryValue(valueList_, at));
  }
  const std::string typed = valueEdit_.GetText();
  const int at = valueEdit_.GetSelIndex();
  // A picked entry counts only while the text still equals its label; once edited, the text is
  // read as typed. This test precedes the empty one, so a picked entry with an empty label still
  // gives its own value.
  if (at >= 0 && valueEdit_.GetString(at) == typed) {
    return static_cast<int32_t>(EntryValue(valueEdit_, at));
  }
  if (typed.empty()) {
    return kBlankValue;
  }
  return TypedValue(field, typed);
}

void TObFindDialog::FindValue(int32_t position, int32_t startRow, int direction) {
  const TWaitCursor wait;
  try {
    const int32_t field = grid_.GetColumnOrder().at(static_cast<size_t>(position));
    // The value is settled before the file moves, so invalid input leaves the current record
    // alone.
    const int64_t sought = SoughtValue(field);
    const QmField& info = file_.FieldGetInfo(field);
    const auto number = static_cast<uint16_t>(field);
    int32_t row = 0;
    int32_t at = 0;
    // Start row 0 tests the first or last record itself. Any other start row is left before the
    // first comparison, so a repeated search does not find the same cell again: from row 5
    // downwards, row 6 is read first.
    if (startRow == 0) {
      at = direction > 0 ? file_.GotoFirstRecord() : file_.GotoLastRecord();
      row = direction > 0 ? 1 : grid_.GetRowCount();
    } else {
      file_.GotoSelectedRecord(startRow);
      at = direction > 0 ? file_.NextRecord() : file_.PreviousRecord();
      row = startRow + direction;
    }
    bool found = false;
    // A result of 0 from a positioning call ends the search, which also covers a file without
    // records. Row and record must move together, or the wrong cell would become current.
    while (at != 0 && !found) {
      const QmFileRecord& record = *file_.GetCurrentRecord();
      int64_t value = 0;
      switch (info.GetType()) {
        case 'I':
        case 'N':
          value = record.GetLong(number);
          break;
        case 'S':
          value = record.GetShort(number);
          break;
        case 'U':
          value = record.GetUnsignedShort(number);
          break;
        default:
          throw ObFindException("ALERT:\n\nField type not supported.");
      }
      // The comparison is made in 64 bits, so signed and unsigned fields need no separate
      // handling.
      found = value == sought;
      if (!found) {
        at = direction > 0 ? file_.NextRecord() : file_.PreviousRecord();
        row += direction;
      }
    }
    if (found) {
      if (startRow == 0) {
        grid_.ClearCurrentCell();
      }
      // The grid takes the column position here, while the record was read by field number.
      grid_.SetCurrentCell(row, position, true);
    } else if (startRow != 0) {
      MessageBeep(MB_ICONASTERISK);
    } else {
      ShowMessage("ALERT:\n\nNo matches were found.");
    }
  } catch (const xConvertInvalidValue&) {
    ShowRangeMessage();
  } catch (const xTypedValue&) {
    ShowRangeMessage();
  } catch (const ObFindException& exception) {
    // This handler must stand before the one for QmException, its base class, which would
    // otherwise take these messages to the exception dialog.
    ShowMessage(exception.GetErrorMessage());
  } catch (QmException& exception) {
    exception.AddCallpath("FindValue()", "TObFindDialog");
    ShowExceptionDialog(this, exception);
  }
}

void TObFindDialog::ShowRangeMessage() {
  // For the range "0-99" the text ends in "in the range of 0-99.", with the hint about the list
  // before the full stop when the edit box has entries.
  ShowMessage("ALERT:\n\nEnter a single value in the range of " + range_.GetText() +
              (valueEdit_.GetCount() > 0 ? ", or choose a format from the list" : "") + ".");
}

void TObFindDialog::ShowMessage(const std::string& text) {
  (editShown_ ? valueEdit_ : valueList_).SetFocus();
  MessageBox(text, "Find", MB_OK | MB_ICONEXCLAMATION);
}
