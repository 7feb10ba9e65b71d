#include "engine/catalog/var_counter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/catalog/database_services.h"
#include "library/core/qm_set.h"
#include "library/core/qm_text_util.h"
#include "library/io/qm_ini_section.h"

namespace {

constexpr const char* kClass = "TVarCounter";
constexpr const char* kCheckMark = "check";
constexpr const char* kAlert = "ALERT:\n\n";
constexpr int32_t kEntryTexts = 5;
constexpr int32_t kShortNameLimit = 41;
constexpr int32_t kLongNameLimit = 60;
constexpr const char* kIndexPrefix = "Index Record.";
constexpr const char* kFirstEventPrefix = "First Event.";

// The words of the template markers "<x>": singular, plural.
struct MarkerWords {
  char letter;
  const char* one;
  const char* several;
};
constexpr MarkerWords kMarkers[] = {
    {'F', "The following", "The following"},
    {'f', "the following", "the following"},
    {'v', "variable", "variables"},
    {'s', "", "s"},
    {'a', "a ", ""},
    {'b', "is", "are"},
    {'w', "was", "were"},
    {'h', "has", "have"},
    {'e', "", "each "},
    {'I', "It", "They"},
    {'i', "it", "they"},
    {'m', "it", "them"},
    {'r', "its", "their"},
    {'T', "This", "These"},
    {'t', "this", "these"},
};

// A used-in text cut before its first ";" when one stands after its first character.
QmString UsedInName(const QmString& usedIn) {
  const int32_t semicolon = usedIn.FindChar(';');
  return semicolon > 0 ? usedIn.GetSubstring(0, semicolon) : usedIn;
}

bool Equals(const QmString& text, const char* other) {
  return other != nullptr && text == other;
}

bool IsEmpty(const char* text) {
  return text == nullptr || text[0] == '\0';
}

// The integer a text begins with, clamped into 64 bits as the leading-integer reader gives it.
int64_t LeadingInteger(std::string_view text) {
  const std::string item(text);
  return static_cast<int64_t>(QmLeadingInteger(item.c_str()));
}

}  // namespace

TVarCounter::TVarCounter(const char* context) : context_(context) {}

int16_t TVarCounter::Append(const char* name, bool valid) {
  QmVector<QmString> entry(kEntryTexts);
  entry[kName] = name;
  entries_.push_back(std::move(entry));
  valid_.push_back(valid);
  return static_cast<int16_t>(entries_.size() - 1);
}

int16_t TVarCounter::AddVariable(const char* name) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (Equals(entries_[i][kName], name)) {
      return static_cast<int16_t>(i);
    }
  }
  return Append(name, true);
}

void TVarCounter::AppendSectionLines(int16_t n, QmIniSection& section) {
  if (section.GetNumLines() > 0) {
    hasDictionaryLines_ = true;
  }
  for (int32_t i = 0; i < section.GetNumLines(); ++i) {
    QmIniLine& line = section.GetLine(i);
    entries_[n].push_back(QmString(line.GetKey()) << "^" << line.GetValue());
  }
}

// The alternative name counts when it is given and differs from the name. With check, an entry marked "check" also
// matches by its alternative name. A new entry is valid unless a problem is given; with a context, a usage and no
// problem, the usage is kept as the problem text. A match still valid takes a problem (and the texts given with it);
// a rejected match, or a match without a problem, stays as it is.
int16_t TVarCounter::AddVariableInfo(const char* name, const char* alternativeName, const char* usage,
                                     const char* problem, QmIniSection* section, bool check) try {
  const bool alternativeCounts = !IsEmpty(alternativeName) && !(name != nullptr && !std::strcmp(name, alternativeName));
  int16_t match = -1;
  for (size_t i = 0; i < entries_.size() && match == -1; ++i) {
    const QmVector<QmString>& entry = entries_[i];
    if (Equals(entry[kName], name) ||
        (check && entry[kCheck] == kCheckMark &&
         (Equals(entry[kUsedIn], name) || (alternativeCounts && Equals(entry[kUsedIn], alternativeName))))) {
      match = static_cast<int16_t>(i);
    }
  }
  if (match == -1) {
    const int16_t n = Append(name, IsEmpty(problem));
    QmVector<QmString>& entry = entries_[n];
    if (alternativeCounts) {
      entry[kUsedIn] = alternativeName;
    }
    if (check) {
      entry[kCheck] = kCheckMark;
    }
    if (context_.IsEmpty() || IsEmpty(usage) || !IsEmpty(problem)) {
      entry[kUsage] = usage;
      entry[kProblem] = problem;
      hasUsage_ = hasUsage_ || !IsEmpty(usage);
    } else {
      entry[kProblem] = usage;
    }
    if (section != nullptr) {
      AppendSectionLines(n, *section);
    }
    return n;
  }
  if (valid_[match] && !IsEmpty(problem)) {
    valid_[match] = false;
    QmVector<QmString>& entry = entries_[match];
    if (alternativeCounts) {
      entry[kUsedIn] = alternativeName;
      entry[kCheck] = check ? kCheckMark : "";
    }
    if (!IsEmpty(usage)) {
      entry[kUsage] = usage;
      hasUsage_ = true;
    }
    entry[kProblem] = problem;
    if (section != nullptr && entry.size() <= static_cast<size_t>(kEntryTexts)) {
      AppendSectionLines(match, *section);
    }
  }
  return match;
}
QM_TRAIL("AddVariableInfo()", kClass)

int16_t TVarCounter::FindVariable(const char* name, const char* otherName) const {
  const bool withOther = !IsEmpty(otherName);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const QmVector<QmString>& entry = entries_[i];
    if (Equals(entry[kName], name) ||
        (withOther &&
         (Equals(entry[kUsedIn], otherName) || Equals(entry[kUsedIn], name) || Equals(entry[kName], otherName)))) {
      return static_cast<int16_t>(i);
    }
  }
  return -1;
}

int16_t TVarCounter::GetNumRejected() const noexcept {
  return static_cast<int16_t>(std::count(valid_.begin(), valid_.end(), false));
}

bool TVarCounter::IsValid(int16_t n) const noexcept {
  return n < 0 || static_cast<size_t>(n) >= valid_.size() || valid_[static_cast<size_t>(n)];
}

void TVarCounter::SetRejected(int16_t n, bool rejected) noexcept {
  if (n >= 0 && static_cast<size_t>(n) < valid_.size()) {
    valid_[static_cast<size_t>(n)] = !rejected;
  }
}

QmString& TVarCounter::GetDisplayText(QmString& text, int16_t n) const {
  const QmVector<QmString>& entry = entries_[n];
  if (!entry[kUsedIn].IsEmpty()) {
    text = UsedInName(entry[kUsedIn]);
    text << " [used in " << entry[kName] << "]";
  } else {
    text = entry[kName];
  }
  if (!entry[kUsage].IsEmpty()) {
    text << " <" << entry[kUsage] << ">";
  }
  return text;
}

QmString& TVarCounter::GetListText(QmString& text, int16_t n) const {
  const QmVector<QmString>& entry = entries_[n];
  text = entry[kName];
  if (!entry[kUsedIn].IsEmpty()) {
    text << " [" << UsedInName(entry[kUsedIn]) << "]";
  }
  if (!entry[kUsage].IsEmpty()) {
    text << " <" << entry[kUsage] << ">";
  }
  return text;
}

// Every character but the last two is examined; a marker "<", a letter of the table (or a blank), ">" is replaced
// and the scan goes on after what was put in; a marker with another letter stays.
void TVarCounter::FillTemplate(QmString& text, bool singular, bool& indent, int32_t& lineCount) const {
  int32_t i = 0;
  while (i + 2 < text.GetLength()) {
    const char ch = text.GetCharAt(i);
    if (ch == '<' && text.GetCharAt(i + 2) == '>') {
      const char letter = text.GetCharAt(i + 1);
      const char* word = nullptr;
      if (letter == ' ') {
        word = "";
        indent = false;
      }
      for (const MarkerWords& marker : kMarkers) {
        if (marker.letter == letter) {
          word = singular ? marker.one : marker.several;
        }
      }
      if (word != nullptr) {
        text.Replace(word, i, 3);
        i += static_cast<int32_t>(std::strlen(word));
        continue;
      }
    } else if (ch == '\n') {
      ++lineCount;
    }
    ++i;
  }
}

int32_t TVarCounter::FillTemplates(int16_t kind, bool& indent) {
  const bool singular = entries_.size() == 1;
  indent = !hasUsage_;
  if (kind < 3 && !heading_.BeginsWith(kAlert)) {
    heading_.Insert(kAlert, 0);
  }
  int32_t lineCount = 0;
  FillTemplate(trailer_, singular, indent, lineCount);
  FillTemplate(heading_, singular, indent, lineCount);
  return lineCount;
}

QmString TVarCounter::ReportText(int16_t kind, bool displayForm) try {
  bool indent = true;
  const int32_t lineCount = FillTemplates(kind, indent);
  const int32_t rowLimit = lineCount > 6 ? 26 - lineCount : 20;
  const bool allRows = GetNumRejected() == 0;
  QmString text(heading_);
  text << "\n\n";
  int32_t rows = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!allRows && valid_[i]) {
      continue;
    }
    if (rows == rowLimit) {
      text << "\t(and others...)\n";
      break;
    }
    QmString row;
    const auto n = static_cast<int16_t>(i);
    if (displayForm) {
      GetDisplayText(row, n);
    } else {
      GetListText(row, n);
    }
    text << (indent ? "\t" : "") << row;
    if (!entries_[i][kProblem].IsEmpty()) {
      text << " - " << entries_[i][kProblem];
    }
    text << "\n";
    ++rows;
  }
  if (!trailer_.IsEmpty()) {
    text << "\n" << trailer_;
  }
  return text;
}
QM_TRAIL("ReportText()", kClass)

int16_t TVarCounter::ReportRejected(TWindow* parent, const char* caption, int16_t kind, bool displayForm) try {
  if (entries_.empty()) {
    return 1;
  }
  TDatabaseUI& ui = GetDatabaseUI();
  if (kind > 6) {
    bool indent = true;
    FillTemplates(kind, indent);
    const int32_t result = ui.ShowRejectedVariables(parent, *this, caption, kind > 8, kind == 8 || kind == 10);
    return static_cast<int16_t>(result == kBoxYes ? 1 : result);
  }
  const QmString text = ReportText(kind, displayForm);
  int32_t result = 1;
  switch (kind) {
    case 1:
    case 2:
      result = ui.ShowMessageBox(parent, text, caption, TBoxButtons::kYesNo,
                                 kind == 1 ? TBoxIcon::kExclamation : TBoxIcon::kQuestion) == kBoxYes
                   ? 1
                   : 0;
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      result = ui.ShowWarningRepeat(parent, caption, text, helpText_, kind < 5 ? 0 : 1, kind == 4 || kind == 6);
      break;
    default:
      ui.ShowMessageBox(parent, text, caption, TBoxButtons::kOk, TBoxIcon::kExclamation);
      break;
  }
  return static_cast<int16_t>(result == kBoxYes ? 1 : result);
}
QM_TRAIL("ReportRejected()", kClass)

QmString AlertProblemText(QmString alert) {
  alert.Replace("ALERT:\n\n", "", false);
  alert.Replace("\n", " ", true);
  alert.Replace("\t", "  ", true);
  return alert;
}

bool IsValidVariableName(const char* name, bool longForm) {
  if (name == nullptr) {
    return true;
  }
  const char* refused = longForm ? "'=~[]" : "'.=~[]";
  const size_t limit = longForm ? kLongNameLimit : kShortNameLimit;
  const size_t length = std::strlen(name);
  return length <= limit && std::strpbrk(name, refused) == nullptr;
}

const char* ConvertVarPrefix(QmString& name, int32_t& recordType, bool strip) {
  if (strip) {
    if (name.BeginsWith(kIndexPrefix)) {
      name.Remove(0, static_cast<int32_t>(std::strlen(kIndexPrefix)));
      recordType = kIndexRecordType;
    } else if (name.BeginsWith(kFirstEventPrefix)) {
      name.Remove(0, static_cast<int32_t>(std::strlen(kFirstEventPrefix)));
      recordType = kFirstEventRecordType;
    }
  } else if (recordType == kIndexRecordType) {
    name.Insert(kIndexPrefix, 0);
  } else if (recordType == kFirstEventRecordType) {
    name.Insert(kFirstEventPrefix, 0);
  }
  return name.GetCString();
}

// Reading a range selects only the records of the set that it reaches, so a wide range such as 0-2000000000 costs no
// more than the set's size.
const char* ConvertSetText(QmSet& set, QmString& text, bool toText) try {
  const int32_t size = set.GetNumRecords();
  if (toText) {
    for (int32_t first = set.GetNextInSet(0); first != 0;) {
      int32_t last = first;
      int32_t next = set.GetNextInSet(last);
      while (next != 0 && next == last + 1) {
        last = next;
        next = set.GetNextInSet(last);
      }
      if (!text.IsEmpty()) {
        text << ",";
      }
      text << first;
      if (last != first) {
        text << "-" << last;
      }
      first = next;
    }
    if (text.IsEmpty()) {
      text << "1-" << size;
    }
    return text.GetCString();
  }
  set.ClearAllRecords();
  std::string_view rest(text.GetCString());
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const size_t dash = item.find('-');
    const int64_t first = LeadingInteger(item.substr(0, dash));
    const int64_t last = dash == std::string_view::npos ? first : LeadingInteger(item.substr(dash + 1));
    for (int64_t record = std::max<int64_t>(first, 1); record <= std::min<int64_t>(last, size); ++record) {
      set.SelectRecord(static_cast<int32_t>(record), true);
    }
    if (comma == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(comma + 1);
  }
  return text.GetCString();
}
QM_TRAIL("ConvertSetText()", kClass)
