// The text form of a session variable: one section of the session's text form.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/text_section.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kClass = "TSessionVar";
constexpr const char* kSelectedForm = "an event count, \" Events\" and the selected events";

// The lines of a selection statement as the parsed statement rebuilds them (a line without a conjunction begins with
// a blank, which the text form keeps).
std::vector<std::string> StatementLines(const std::string& text) {
  QmSearchStatement statement(text.c_str());
  std::vector<std::string> lines;
  for (int32_t k = 0; k < statement.GetNumLines(); ++k) {
    lines.emplace_back(statement.GetLine(k).GetSearchLine());
  }
  return lines;
}

// The events a "Selected" value names: the count before the first blank, then each part after the first "," a
// number or a range "a-b"; numbers outside 1 to the count are passed over.
std::unique_ptr<QmSet> ParseEvents(TTextSection& text, const std::string& value) {
  const std::string key = "Selected";
  size_t comma = value.find(',');
  const std::string head = value.substr(0, comma);
  const int32_t count = text.WholeNumber(key, value, head.substr(0, head.find(' ')), kSelectedForm);
  if (count < 0 || count > TSessionVar::kMaximumEvents) {
    text.RaiseInvalid(key, value, "an event count from 0 to 32767 with the selected events");
  }
  // Each range marks its first event and the event after its last; a running sum then tells the selected ones, so
  // that the work stays bounded by the count and the length of the value.
  std::vector<int32_t> marks(static_cast<size_t>(count) + 2, 0);
  while (comma != std::string::npos) {
    const size_t start = comma + 1;
    comma = value.find(',', start);
    const std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t dash = part.find('-', 1);
    const int32_t first = text.WholeNumber(key, value, part.substr(0, dash), kSelectedForm);
    const int32_t last =
        dash == std::string::npos ? first : text.WholeNumber(key, value, part.substr(dash + 1), kSelectedForm);
    const int32_t low = std::max(first, 1);
    const int32_t high = std::min(last, count);
    if (low <= high) {
      ++marks[static_cast<size_t>(low)];
      --marks[static_cast<size_t>(high) + 1];
    }
  }
  if (count == 0) {
    return nullptr;
  }
  auto events = std::make_unique<QmSet>(count);
  int32_t covering = 0;
  for (int32_t event = 1; event <= count; ++event) {
    covering += marks[static_cast<size_t>(event)];
    if (covering > 0) {
      events->SelectRecord(event, true);
    }
  }
  return events;
}

// The groupings end at the first "Value"n that is missing or empty: a "Value"k after it would be a grouping lost.
void CheckNoGroupingAfter(TTextSection& text, QmIniSection& section, size_t count) {
  constexpr std::string_view kValue = "Value";
  const std::string next = "Value" + std::to_string(count + 1);
  for (int32_t i = 0; i < section.GetNumLines(); ++i) {
    const std::string key = section.GetLine(i).GetKey();
    const std::string_view digits = std::string_view(key).substr(std::min(key.size(), kValue.size()));
    if (!StartsWithNoCase(key, kValue) || digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string_view::npos ||
        (digits.size() <= 9 && std::stoul(std::string(digits)) <= count)) {
      continue;
    }
    const std::string expected = EqualsNoCase(key, next) ? std::string(session_text::kGroupingValues)
                                                         : "a grouping's values, since " + key + " follows it";
    text.RaiseInvalid(next, text.Text(next), expected.c_str());
  }
}

}  // namespace

std::string TSessionVar::EventsText() const {
  QmSet* events = events_.get();
  const int32_t count = events != nullptr ? events->GetNumRecords() : 0;
  if (count > kMaximumEvents) {
    QmException::ThrowFormatted("Variable %s has more than 32767 events; the session text form cannot hold them",
                                kClass, name_.c_str());
  }
  std::string text = std::to_string(count) + " Events";
  bool any = false;
  for (int32_t event = 1; event <= count; ++event) {
    if (!events->GetIsInSet(event)) {
      continue;
    }
    int32_t last = event;
    while (last < count && events->GetIsInSet(last + 1)) {
      ++last;
    }
    text += "," + std::to_string(event) + (last > event ? "-" + std::to_string(last) : "");
    any = true;
    event = last;
  }
  // No event selected reads back as every event selected, and is written as that: ",1-" and the count (",1" for a
  // single event).
  return any ? text : text + (count == 1 ? ",1" : ",1-" + std::to_string(count));
}

void TSessionVar::WriteText(QmIniSection& section) const try {
  using namespace session_text;
  TTextSection text(section, kClass);
  text.SetText(kVariableKeys.name, name_);
  text.SetText(kVariableKeys.baseName, baseName_);
  text.SetText("UserDescription", userDescription_);
  text.SetCoded(kVariableKeys.type, type_, kSpecialTypes);
  text.SetText("Conversion", conversion_);
  text.SetCoded(kVariableKeys.dimension, dimension_, kDimensions);
  text.SetInteger(kVariableKeys.dimensionLevel, dimensionLevel_);
  text.SetFlag("AddOther", addOther_);
  text.SetCoded(kVariableKeys.origin, origin_, kOrigins);
  text.SetCoded("RecordType", recordType_, kRecordTypes);
  text.SetInteger(kVariableKeys.maxValue, maxValue_);
  text.SetInteger("Ungrouped", ungrouped_);
  text.SetInteger("NonDiscrete", nonDiscrete_);
  for (size_t i = 0; i < formats_.size(); ++i) {
    const TVariableFormat& format = *formats_[i];
    const std::string number = std::to_string(i + 1);
    const std::string label = format.GetLabel();
    const size_t tilde = label.find('~');
    if (*format.GetValue() == '\0') {
      // Reading ends the groupings at the first one without a value.
      QmException::ThrowFormatted("Variable %s has a grouping without a value; the session text form cannot hold it",
                                  kClass, name_.c_str());
    }
    text.SetText("Value" + number, format.GetValue());
    text.SetText("Label" + number, label.substr(0, tilde));
    if (type_ == kMpSirRateInclusion) {
      text.SetText("RawLabel" + number, format.GetRawLabel());
    }
    if (origin_ == kMerged) {
      // A group without definition lines is written as its label alone.
      std::string definition = tilde != std::string::npos ? label.substr(tilde + 1) : std::string();
      for (size_t at = definition.find('~'); at != std::string::npos; at = definition.find('~', at + 2)) {
        definition.replace(at, 1, "\r\n");
      }
      text.SetLines("Label" + number + "Line", StatementLines(definition));
      text.SetLines("RawLabel" + number + "Line", StatementLines(format.GetRawLabel()));
    }
  }
  if (type_ == kMpSirEvent) {
    text.SetText("Selected", EventsText());
  }
}
QM_TRAIL_STD("WriteText()", kClass)

void TSessionVar::ReadText(QmIniSection& section) try {
  TTextSection text(section, kClass);
  std::string name = text.Text(session_text::kVariableKeys.name);
  std::string baseName = text.Text(session_text::kVariableKeys.baseName);
  std::string userDescription = text.Text("UserDescription");
  const int32_t type = text.Coded(session_text::kVariableKeys.type, session_text::kSpecialTypes);
  std::string conversion = text.Text("Conversion");
  const int32_t dimension = text.Coded(session_text::kVariableKeys.dimension, session_text::kDimensions);
  const int16_t dimensionLevel = text.Short(session_text::kVariableKeys.dimensionLevel);
  const bool addOther = text.Flag("AddOther");
  const int32_t origin = text.Coded(session_text::kVariableKeys.origin, session_text::kOrigins);
  const int32_t recordType = text.Coded("RecordType", session_text::kRecordTypes);
  const int32_t maxValue = text.Integer(session_text::kVariableKeys.maxValue);
  const int16_t ungrouped = text.Short("Ungrouped");
  const int16_t nonDiscrete = text.Short("NonDiscrete");
  std::vector<std::unique_ptr<TVariableFormat>> formats;
  for (std::string number = "1"; text.Has("Value" + number); number = std::to_string(formats.size() + 1)) {
    std::string label = text.Text("Label" + number);
    if (origin == kMerged) {
      for (const std::string& line : text.Lines("Label" + number + "Line")) {
        label += "~" + line;
      }
    }
    // A rate inclusion's raw label stands as it is in "RawLabel"n, merged or not; the statement lines of a merged
    // one are the parsed form (a line without a conjunction gains a leading blank), not the raw label itself.
    const std::string rawLabel = origin == kMerged && type != kMpSirRateInclusion
                                     ? TTextSection::JoinLines(text.Lines("RawLabel" + number + "Line"))
                                     : text.Text("RawLabel" + number);
    formats.push_back(
        std::make_unique<TVariableFormat>(label.c_str(), text.Text("Value" + number).c_str(), rawLabel.c_str()));
  }
  CheckNoGroupingAfter(text, section, formats.size());
  std::unique_ptr<QmSet> events;
  if (type == kMpSirEvent && text.Has("Selected")) {
    events = ParseEvents(text, text.Text("Selected"));
  }

  name_ = std::move(name);
  baseName_ = std::move(baseName);
  userDescription_ = std::move(userDescription);
  type_ = type;
  conversion_ = std::move(conversion);
  dimension_ = dimension;
  dimensionLevel_ = dimensionLevel;
  addOther_ = addOther;
  origin_ = origin;
  recordType_ = recordType;
  maxValue_ = maxValue;
  ungrouped_ = ungrouped;
  formats_ = std::move(formats);
  nonDiscrete_ = nonDiscrete;
  if (type == kMpSirEvent) {
    events_ = std::move(events);
  }
}
QM_TRAIL_STD("ReadText()", kClass)
