// The conversion of a selection statement between its entered form (variables by category and name, values by
// label or typed) and its converted form (stored fields and stored values compressed into ranges), and back from
// stored values when labels no longer convert.
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/subset/ob_subset.h"
#include "engine/values/value_conversion.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/search/qm_search_exception.h"

namespace {

constexpr const char* kClass = "TObSubset";

// A range format labels its first line "* " followed by the allowed range.
bool IsRangeFormat(const QmFormat& format) {
  if (format.GetNumLines() == 0) {
    return false;
  }
  const char* label = format.GetLine(0).GetLabel();
  return label[0] == '*' && label[1] == ' ';
}

// A label that neither begins with "*" nor has a blank as its second character names a discrete value.
bool IsDiscreteLabel(const char* label) {
  return label[0] != '*' && !(label[0] != '\0' && label[1] == ' ');
}

bool IsQuote(char ch) {
  return ch == '\'' || ch == '"';
}

void AppendItem(QmString& list, const char* item) {
  if (!list.IsEmpty()) {
    list << ",";
  }
  list << item;
}

// A list of integer values and ranges in ascending order, runs of consecutive numbers as a-b, leading zeros gone.
QmString Compressed(const QmString& list) {
  QmFormatLine line(nullptr, nullptr, 'I');
  line.SetValue(list, 'I');
  line.CompressLine('I');
  return QmString(line.GetValue());
}

// The list in the codes the user sees, when the field has a conversion; unchanged when it cannot be converted.
QmString DisplayCodes(QmString list, int16_t conversion, int16_t offset, int16_t low, int16_t high) {
  if (conversion != kConversionNone) {
    try {
      ConvertValueList(list, 1, conversion, offset, low, high);
    } catch (const xConvertInvalidValue&) {
    }
  }
  return list;
}

// A whole decimal number (digits only), or false.
bool ReadNumber(std::string_view text, int64_t& number) {
  if (text.empty()) {
    return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && text.front() != '-';
}

// The stored values' matching against the lines of a format, for rebuilding an entered line.
class TStoredValueMatcher {
 public:
  explicit TStoredValueMatcher(const QmFormat& format) : format_(format), previous_(format.GetNumLines()) {
    for (int32_t i = 0; i < format.GetNumLines(); ++i) {
      int64_t number = 0;
      if (CanMatch(i) && ReadNumber(format.GetLine(i).GetValue(), number)) {
        singles_.emplace(number, i);
      }
    }
  }

  // The next line after the previous match (wrapping round once, never the previous match itself) whose value
  // text is the value: the same text for a value holding "-" or ",", else the same number of a single-number
  // line. -1 when none.
  int32_t FindLine(const std::string& value) {
    const int32_t count = format_.GetNumLines();
    const bool list = value.find_first_of("-,") != std::string::npos;
    int64_t number = 0;
    const bool numeric = !list && ReadNumber(value, number);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t i = previous_ >= count ? k : (previous_ + 1 + k) % count;
      if (i == previous_ || !CanMatch(i)) {
        continue;
      }
      const char* text = format_.GetLine(i).GetValue();
      int64_t lineNumber = 0;
      const bool matches = list || !numeric ? value == text
                                            : std::strpbrk(text, "-,") == nullptr && ReadNumber(text, lineNumber) &&
                                                  lineNumber == number;
      if (matches) {
        previous_ = i;
        return i;
      }
    }
    return -1;
  }

  // The single-number lines of the numbers above low up to high, and the runs of numbers between them that no
  // line holds: the range's walk, by the lines rather than number by number.
  void MatchRange(int64_t low, int64_t high, std::set<int32_t>& matched, std::vector<std::string>& kept) const {
    int64_t next = low + 1;
    for (auto it = singles_.upper_bound(low); it != singles_.end() && it->first <= high; ++it) {
      if (it->first > next) {
        kept.push_back(RangeText(next, it->first - 1));
      }
      matched.insert(it->second);
      next = it->first + 1;
    }
    if (next <= high) {
      kept.push_back(RangeText(next, high));
    }
  }

 private:
  // Line 0 of a range format (its allowed range) never matches.
  bool CanMatch(int32_t i) const { return !(i == 0 && IsRangeFormat(format_)); }
  static std::string RangeText(int64_t low, int64_t high) {
    return low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high);
  }

  const QmFormat& format_;
  int32_t previous_;
  // The lines whose value text is one number, by that number (the first such line of each).
  std::map<int64_t, int32_t> singles_;
};

}  // namespace

// Every line converts with its pair; a converted statement shorter than the entered one gets the missing lines
// (copies without values), and lines beyond the entered ones are dropped, so that no line the user does not see
// is run.
void TObSubset::PairStatements(QmSearchStatement& entered, QmSearchStatement& converted) {
  while (converted.GetNumLines() > entered.GetNumLines()) {
    converted.RemoveLine(converted.GetNumLines() - 1);
  }
  for (int32_t j = converted.GetNumLines(); j < entered.GetNumLines(); ++j) {
    QmSearchLine line(entered.GetLine(j));
    line.RemoveAllValues();
    converted.AddLine(line, -1);
  }
}

// A statement that does not hold together (a later line without its conjunction, a line without values, a prefix
// other than NOT and parentheses) has no text form that reads back to it: it is refused before any line converts.
void TObSubset::CheckSyntax(const QmSearchStatement& statement) {
  if (statement.GetNumLines() > 0) {
    statement.Verify();
  }
}

bool TObSubset::ConvertStatement(QmSearchStatement& entered, QmSearchStatement& converted) {
  const char* prefix = quiet_ ? "Error: " : "ERROR:\n\nCould not convert search statement.\n";
  try {
    CheckSyntax(entered);
    PairStatements(entered, converted);
    for (int32_t j = 0; j < entered.GetNumLines(); ++j) {
      if (!ConvertLine(entered.GetLine(j), converted.GetLine(j))) {
        return false;
      }
    }
    return true;
  } catch (const QmSearchException& e) {
    message_ = QmString(prefix) << (e.GetProblemCode() != QmSearchException::kNoProblem ? e.GetProblemDescription()
                                                                                        : e.GetErrorMessage());
  } catch (const QmException& e) {
    message_ = QmString(prefix) << e.GetErrorMessage();
  } catch (...) {
    message_ = quiet_ ? "Error: unknown exception during conversion"
                      : "ERROR:\n\nUnhandled and unknown exception converting search statement.";
  }
  return false;
}

bool TObSubset::ConvertLine(QmSearchLine& entered, QmSearchLine& converted) try {
  const QmString name(entered.GetFieldName());
  const std::shared_ptr<QmFormat> format = database_->GetFormat(name);
  QmField* field = nullptr;
  if (format == nullptr) {
    message_ = QmString("ERROR:\n\nUnable to locate a format for '") << name << "'.";
  } else {
    field = database_->GetFieldByName(name, false, false);
    if (field == nullptr || (!allowHidden_ && (field->GetFlags(false) & kFieldHidden) != 0)) {
      field = nullptr;
      message_ = QmString("ERROR:\n\nUnable to locate '") << name << "'.";
    } else if (quiet_ && (field->GetIsMapped() || database_->IsLinkedField(name))) {
      field = nullptr;
    }
  }
  if (field == nullptr) {
    if (quiet_) {
      message_ = QmString("Error: Invalid field '") << name << "'";
    }
    return false;
  }
  const bool hadValues = converted.GetNumValues() > 0;
  bool discreteLabel = false;
  for (int32_t i = 0; i < format->GetNumLines() && !discreteLabel; ++i) {
    discreteLabel = IsDiscreteLabel(format->GetLine(i).GetLabel());
  }
  if (ConvertLineToBinary(entered, converted, *field, *format)) {
    return true;
  }
  // The rebuilt entered line is converted again, so that the search runs what the user sees: the stored line
  // may name another field or file part than the entered one.
  if (hadValues && discreteLabel && ConvertLineFromBinary(entered, converted, *field, *format) &&
      ConvertLineToBinary(entered, converted, *field, *format)) {
    message_ = "converted from binary";
    return true;
  }
  return false;
}
QM_TRAIL("ConvertLine()", kClass)

bool TObSubset::CheckTypedValue(const char* value, const QmFormat& format, int16_t conversion, int16_t offset,
                                int16_t low, int16_t high, QmString& stored) {
  int32_t hyphens = 0;
  bool legal = true;
  for (const char* p = value; *p != '\0' && legal; ++p) {
    const char ch = *p;
    hyphens += ch == '-' ? 1 : 0;
    legal = (ch >= '0' && ch <= '9') || (ch == '-' && hyphens <= 1) ||
            (ch == '_' && (conversion == kConversionBase11 || conversion == kConversionBase26_11)) ||
            (ch >= 'A' && ch <= 'Z' && conversion == kConversionBase26_11);
  }
  if (!legal) {
    message_ = QmString("ALERT:\n\nError processing search.  The following value:\n\n\t")
               << value << "\n\nis not a legal value for " << format.GetName() << ".";
    return false;
  }
  stored = value;
  bool readable = true;
  if (conversion != kConversionNone) {
    try {
      ConvertValueList(stored, 0, conversion, offset, low, high);
    } catch (const xConvertInvalidValue&) {
      readable = false;
    }
  }
  int32_t first = 0;
  int32_t last = 0;
  ParseRange(stored, first, last);
  if (readable && last >= first && FormatCoversRange(format, first, last)) {
    return true;
  }
  message_ = QmString("ALERT:\n\nError processing search.  The following value:\n\n\t")
             << stored << "\n\nis not in the valid range for " << format.GetName();
  const char* label = format.GetNumLines() > 0 ? format.GetLine(0).GetLabel() : "";
  if (std::strlen(label) > 2) {
    message_ << ".\n\nThe allowed range is " << (label + 2) << ".";
  }
  return false;
}

bool TObSubset::ConvertLineToBinary(QmSearchLine& entered, QmSearchLine& converted, QmField& field,
                                    const QmFormat& format) try {
  const QmString name(entered.GetFieldName());
  QmString target;
  bool labelled = true;
  bool rangeFormat = false;
  bool compress = false;
  bool linked = false;
  if (field.GetIsMapped()) {
    database_->GetOriginalFieldName(name, &target, false);
    labelled = database_->IsDiscrete(target);
    linked = database_->IsLinkedField(target);
  } else {
    rangeFormat = IsRangeFormat(format);
    labelled = !rangeFormat;
    compress = rangeFormat && std::strlen(format.GetLine(0).GetLabel()) <= 15;
    linked = database_->IsLinkedField(name);
    target = name;
  }
  int16_t conversion = kConversionNone;
  int16_t low = 0;
  int16_t high = 0;
  const int16_t offset = ParseFieldConversion(field, conversion, low, high);

  QmString typed;
  QmString labels;
  std::vector<QmString> keptLabels;
  for (int32_t i = 0; i < entered.GetNumValues(); ++i) {
    const QmString value(entered.GetSingleValue(static_cast<int16_t>(i)));
    bool valid = true;
    if (value.BeginsWith(")")) {
      message_ = QmString("ALERT:\n\nError processing search.")
                 << "\n\nNo value has been specified for\n"
                 << name << ".\n\nAt least one value is required in the line.";
      valid = false;
    } else {
      const char quote = IsQuote(value.GetCharAt(0)) ? value.GetCharAt(0) : '\0';
      QmString bare(value);
      if (quote != '\0' && bare.GetLength() >= 2 && bare.EndsWithChar(quote)) {
        bare = bare.GetSubstring(1, bare.GetLength() - 2);
      }
      const int32_t index = format.GetIndexFromLabel(bare);
      if (index >= 0) {
        AppendItem(labels, format.GetLine(index).GetValue());
        if (rangeFormat && compress) {
          QmString label;
          if (quote != '\0') {
            label << quote << format.GetLine(index).GetLabel() << quote;
          } else {
            label = format.GetLine(index).GetLabel();
          }
          keptLabels.push_back(label);
        }
      } else if (labelled || quote != '\0') {
        message_ = QmString("ALERT:\n\nError processing search.  The following value:\n\n\t")
                   << value << "\n\nis not valid for " << name << ".\n\nCould not convert range(s)/value(s).";
        valid = false;
      } else {
        QmString stored;
        valid = CheckTypedValue(value, format, conversion, offset, low, high, stored);
        if (valid) {
          AppendItem(typed, stored);
        }
      }
    }
    if (!valid) {
      if (quiet_) {
        message_ = QmString(name) << " value invalid";
      }
      return false;
    }
  }

  QmSearchLine result(entered);
  result.SetFieldName(target);
  result.SetFileName(linked ? "link" : "main");
  QmString list;
  QmString shownTyped;
  if (rangeFormat && !typed.IsEmpty()) {
    if (compress) {
      typed = Compressed(typed);
      shownTyped = DisplayCodes(typed, conversion, offset, low, high);
    }
    list = typed;
  }
  if (!labels.IsEmpty()) {
    AppendItem(list, Compressed(labels));
  }
  result.SetValue(list, -1);
  converted = result;
  if (rangeFormat && compress) {
    entered.RemoveAllValues();
    if (!shownTyped.IsEmpty()) {
      entered.AssignValues(shownTyped);
    }
    for (const QmString& label : keptLabels) {
      entered.AddValue(label);
    }
  }
  return true;
}
QM_TRAIL("ConvertLineToBinary()", kClass)

bool TObSubset::ConvertLineFromBinary(QmSearchLine& entered, QmSearchLine& old, QmField& field,
                                      const QmFormat& format) {
  const bool discrete = format.GetNumLines() == 0 || IsDiscreteLabel(format.GetLine(0).GetLabel());
  TStoredValueMatcher matcher(format);
  std::set<int32_t> matched;
  std::vector<std::string> kept;
  for (int32_t i = 0; i < old.GetNumValues(); ++i) {
    const std::string value = old.GetSingleValue(static_cast<int16_t>(i));
    const int32_t whole = matcher.FindLine(value);
    if (whole >= 0) {
      matched.insert(whole);
      continue;
    }
    size_t start = 0;
    while (start <= value.size()) {
      const size_t comma = std::min(value.find(',', start), value.size());
      const std::string part = value.substr(start, comma - start);
      start = comma + 1;
      const int32_t line = matcher.FindLine(part);
      const size_t hyphen = part.find('-');
      int64_t a = 0;
      int64_t b = 0;
      if (line >= 0) {
        matched.insert(line);
      } else if (hyphen != std::string::npos) {
        const int32_t first = matcher.FindLine(part.substr(0, hyphen));
        if (first >= 0 && ReadNumber(part.substr(0, hyphen), a) && ReadNumber(part.substr(hyphen + 1), b)) {
          matched.insert(first);
          matcher.MatchRange(a, b, matched, kept);
        } else {
          kept.push_back(part);
        }
      } else {
        kept.push_back(ReadNumber(part, a) ? std::to_string(a) : part);
      }
    }
  }
  QmString typed;
  for (const std::string& part : kept) {
    int32_t first = 0;
    int32_t last = 0;
    ParseRange(part.c_str(), first, last);
    if (discrete || last < first || !FormatCoversRange(format, first, last)) {
      return false;
    }
    AppendItem(typed, part.c_str());
  }
  int16_t conversion = kConversionNone;
  int16_t low = 0;
  int16_t high = 0;
  const int16_t offset = ParseFieldConversion(field, conversion, low, high);
  entered.RemoveAllValues();
  if (!typed.IsEmpty()) {
    entered.AssignValues(DisplayCodes(Compressed(typed), conversion, offset, low, high));
  }
  for (const int32_t line : matched) {
    const char* label = format.GetLine(line).GetLabel();
    if (std::strpbrk(label, "'\"") != nullptr) {
      entered.AddValue(label);
    } else {
      entered.AddValue(QmString("'") << label << "'");
    }
  }
  return true;
}
