/*
 * Turns one number into one repeatable change of a session, made either to its text or to its
 * binary record. The number's remainder by 4 picks the kind of change, and quotients of it pick
 * the place and the new value. The text road splits the text into lines, edits them and joins them
 * again; the record road lets a TSession read the bytes, changes it through its setters and writes
 * it back. Both roads share the tables of wide groupings and statements, and table indexes are
 * reduced modulo the table's size, so a number of any size is valid.
 */
#include "fuzz/session_mutations.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "fuzz/fuzz_target.h"
#include "library/core/qm_memory_stream.h"

namespace orbalux_fuzz {

namespace {

// A pick selects by position, so an entry inserted or moved changes what existing inputs do; one
// appended changes the modulus and with it the larger picks.
constexpr std::array<const char*, 25> kMaxValues = {
    "0",        "1",         "2",          "255",        "256",        "32767",      "32768", "65535",       "65536",
    "83935328", "268435456", "1000000000", "2147483647", "2147483648", "4294967296", "-1",    "-2147483648", "1.5",
    "1e6",      " 3",        "3 ",         "+3",         "0x10",       "007",        ""};

// A wide field of the sample registry, and MaxValues with a first grouping of it.
constexpr const char* kWideField = "Patient ID";
// maxValue need not be the end of the range in values: 99999 goes with 20010-37000.
struct WideGrouping {
  int32_t maxValue;
  const char* values;
};
// Each values text holds a '-', so HoldsRangeOrList counts whichever grouping is placed.
constexpr std::array<WideGrouping, 5> kWideGroupings = {{{83935328, "1-83935328"},
                                                         {std::numeric_limits<int32_t>::max(), "1-2147483647"},
                                                         {99999, "20010-37000"},
                                                         {std::numeric_limits<int32_t>::max(), "5000-<2147483647,7"},
                                                         {65536, "0<-65536"}}};

// Whether a grouping's values hold a range or a list (NonDiscrete counts them).
bool HoldsRangeOrList(std::string_view values) {
  return values.find_first_of("-,") != std::string_view::npos;
}

// Statements the sample registry's fields take as they are.
constexpr std::array<const char*, 5> kStatements = {
    "{main.Sex}=1", "{main.Cause of Death}=9", "{main.Age at Diagnosis}=0-50", "{main.Year of Diagnosis}=2000-2010",
    "({main.Sex}=1 OR {main.Race}=2)"};

// The value after the last '=' of a statement replaced.
std::string WithValue(const std::string& statement, const char* value) {
  // What follows the last value is dropped with it: "({main.Sex}=1 OR {main.Race}=2)" with "abc"
  // becomes "({main.Sex}=1 OR {main.Race}=abc", without its closing parenthesis. In a text with no
  // '=', npos + 1 wraps to 0 and the new value alone remains.
  return statement.substr(0, statement.rfind('=') + 1) + value;
}

// The ways to break a statement; the first keeps it.
std::string Broken(const std::string& statement, uint32_t way) {
  // Ways 0 to 18 have a case and 19 falls to the default, the empty statement. A case numbered 20
  // or more is reached only if the modulus grows with it.
  switch (way % 20) {
    case 0:
      return statement;
    case 1:
      return statement + " garbage";
    case 2:
      return statement + " 9";
    case 3:
      return statement + " )";
    case 4:
      return statement + " AND";
    case 5:
      return statement + " {main.Sex}=1";
    case 6:
      return statement + " Or";
    case 7:
      return "(" + statement;
    case 8:
      return "((" + statement + ")";
    case 9:
      return statement + "))";
    case 10:
      return WithValue(statement, "abc");
    case 11:
      return WithValue(statement, "");
    case 12:
      return WithValue(statement, "1-");
    case 13:
      return WithValue(statement, "99999999999");
    case 14:
      return WithValue(statement, "1,,2");
    case 15:
      return "NOT " + statement;
    case 16:
      return statement + " AND NOT";
    case 17:
      return "{main.No Such Field}=1";
    case 18:
      return statement.substr(0, statement.rfind('='));
    default:
      return "";
  }
}

// Whether the line is a statement line of a subset section: "Line" and a number, then '='.
bool IsStatementLine(const std::string& line) {
  if (!line.starts_with("Line")) {
    return false;
  }
  const size_t equals = line.find('=');
  // The first character after "Line" that is no digit must be the '=' itself, and equals > 4 asks
  // for at least one digit: "Line12=" passes, "Line=" and "LineX1=" do not.
  return equals != std::string::npos && equals > 4 && line.find_first_not_of("0123456789", 4) == equals;
}

// The positions of the statement lines of the subset sections, the rate session's included.
std::vector<size_t> StatementLines(const std::vector<std::string>& lines) {
  std::vector<size_t> found;
  bool inSubset = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("[")) {
      // Each header decides anew, so a "Line1=" under a section of another kind is not taken for a
      // statement.
      inSubset = lines[i].starts_with("[Subset") || lines[i].starts_with("[RateSubset");
    } else if (inSubset && IsStatementLine(lines[i])) {
      found.push_back(i);
    }
  }
  return found;
}

// Adds a subset section with one statement line, and counts it in the session's "Subsets".
void AddSubset(std::vector<std::string>& lines, uint32_t type, const std::string& statement) {
  // The types of the subsets the kinds read, as the text form writes them.
  constexpr std::array<const char*, 8> kTypes = {"1 (Primary)",      "2 (Secondary)", "3 (Age)",
                                                 "4 (Survival)",     "5 (CaseList)",  "9 (Person Specific)",
                                                 "10 (Unknown COD)", "11 (MPSIR)"};
  // Stays 0 when there is no "Subsets=" line or its value does not parse; the new section is then
  // "[Subset1]".
  int32_t count = 0;
  for (std::string& line : lines) {
    if (line.starts_with("Subsets=")) {
      const std::string_view value = std::string_view(line).substr(8);
      std::from_chars(value.data(), value.data() + value.size(), count);
      line = "Subsets=" + std::to_string(count + 1);
      break;
    }
  }
  // Sets the new section off with a blank line unless the text already ends in one.
  if (!lines.empty() && !lines.back().empty()) {
    lines.emplace_back();
  }
  lines.push_back("[Subset" + std::to_string(count + 1) + "]");
  lines.push_back(std::string("Type=") + kTypes[type % kTypes.size()]);
  lines.push_back("Line1=" + statement);
  lines.push_back("Display1=" + statement);
  lines.emplace_back();
}

}  // namespace

std::string MaxValueText(uint32_t pick) {
  return kMaxValues[pick % kMaxValues.size()];
}

// Unlike MaxValueText, this has only whole numbers within 32 bits, since SetMaxValue on a session
// variable is given a number and not a text.
int32_t MaxValueNumber(uint32_t pick) {
  constexpr std::array<int32_t, 12> kNumbers = {0,          1,
                                                255,        256,
                                                32767,      65535,
                                                83935328,   268435456,
                                                1000000000, std::numeric_limits<int32_t>::max(),
                                                -1,         std::numeric_limits<int32_t>::min()};
  return kNumbers[pick % kNumbers.size()];
}

void SetWideVariable(std::vector<std::string>& lines, uint32_t which, uint32_t pick) {
  std::vector<size_t> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("MaxValue=")) {
      found.push_back(i);
    }
  }
  if (found.empty()) {
    return;
  }
  // The variable's section: from its header before its MaxValue to the next header.
  const size_t at = found[which % found.size()];
  // Walks up to the nearest header, or to the first line when there is none above.
  size_t first = at;
  while (first > 0 && !lines[first].starts_with("[")) {
    --first;
  }
  size_t last = at;
  while (last + 1 < lines.size() && !lines[last + 1].starts_with("[")) {
    ++last;
  }
  const WideGrouping& wide = kWideGroupings[pick % kWideGroupings.size()];
  int32_t ranges = 0;
  // The line count stands for "no NonDiscrete line seen", as no index reaches it.
  size_t nonDiscrete = lines.size();
  for (size_t i = first; i <= last; ++i) {
    std::string& line = lines[i];
    if (line.starts_with("Name=") || line.starts_with("BaseName=")) {
      line = line.substr(0, line.find('=') + 1) + kWideField;
    } else if (line.starts_with("MaxValue=")) {
      line = "MaxValue=" + std::to_string(wide.maxValue);
    } else if (line.starts_with("Value1=")) {
      line = std::string("Value1=") + wide.values;
    } else if (line.starts_with("NonDiscrete=")) {
      nonDiscrete = i;
    }
    // Looks at the line after the rewriting above, so a new Value1 counts with its new text.
    // "MaxValue=" does not begin with "Value" and stays out.
    if (line.starts_with("Value") && HoldsRangeOrList(std::string_view(line).substr(line.find('=') + 1))) {
      ++ranges;
    }
  }
  // Written after the loop because the count is complete only then, wherever the NonDiscrete line
  // stands. With "Value1=5" replaced by "1-83935328" and a "Value2=3,4" kept, it becomes
  // "NonDiscrete=2".
  if (nonDiscrete < lines.size()) {
    lines[nonDiscrete] = "NonDiscrete=" + std::to_string(ranges);
  }
}

std::string StatementText(uint32_t pick) {
  // Picks 0 to 4 give the statements unbroken, and the choices repeat after 100. Pick 52 takes
  // statement 2 and way 10: "{main.Age at Diagnosis}=abc".
  return Broken(kStatements[pick % kStatements.size()], pick / kStatements.size());
}

void SetMaxValue(std::vector<std::string>& lines, uint32_t which, uint32_t value) {
  std::vector<size_t> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("MaxValue=")) {
      found.push_back(i);
    }
  }
  if (!found.empty()) {
    lines[found[which % found.size()]] = "MaxValue=" + MaxValueText(value);
  }
}

void SetCode(std::vector<std::string>& lines, uint32_t which, uint32_t code) {
  constexpr uint32_t kCodes = 16;
  std::vector<size_t> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t equals = lines[i].find('=');
    const size_t blank = lines[i].find(" (", equals);
    // Only digits may stand between '=' and " (", and at least one: "Type=3 (Age)" matches,
    // "Name=Rate (x)" does not. The test of equals comes first because equals + 1 means nothing
    // for a line without '='.
    if (equals != std::string::npos && blank != std::string::npos && blank > equals + 1 &&
        lines[i].find_first_not_of("0123456789", equals + 1) == blank) {
      found.push_back(i);
    }
  }
  if (!found.empty()) {
    std::string& line = lines[found[which % found.size()]];
    // The old name goes too: "Type=3 (Age)" with code 21 becomes "Type=5 (picked)".
    line = line.substr(0, line.find('=') + 1) + std::to_string(code % kCodes) + " (picked)";
  }
}

void SetStatement(std::vector<std::string>& lines, uint32_t which, uint32_t statement) {
  const std::vector<size_t> found = StatementLines(lines);
  // One choice more than there are lines, the extra one adding a section; the + 1 also keeps the
  // modulus from being 0. With 3 statement lines, which 5 replaces the second, and which 7 adds a
  // subset of type 7 / 4 = 1, "2 (Secondary)".
  const uint32_t at = which % static_cast<uint32_t>(found.size() + 1);
  const std::string text = StatementText(statement);
  if (at < found.size()) {
    std::string& line = lines[found[at]];
    line = line.substr(0, line.find('=') + 1) + text;
  } else {
    AddSubset(lines, which / static_cast<uint32_t>(found.size() + 1), text);
  }
}

std::string ChangedSessionText(std::string_view text, uint32_t pick) {
  // A single "\r\n" makes that the separator for the whole text; a lone '\n' then stays inside its
  // line.
  const bool crlf = text.find("\r\n") != std::string_view::npos;
  const std::string_view end = crlf ? "\r\n" : "\n";
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    // Without a further line end, find gives npos and min turns it into the text's size, so the
    // last line is kept and the loop ends.
    const size_t stop = std::min(text.find(end, start), text.size());
    lines.emplace_back(text.substr(start, stop - start));
    start = stop + end.size();
  }
  // Place and value overlap in their bits, so they are not independent picks. Pick 133 is kind 1
  // with which 33 and statement 4; among 2 statement lines, 33 % 3 = 0 replaces the first.
  switch (pick % 4) {
    case 0:
      SetMaxValue(lines, pick / 4, pick / 128);
      break;
    case 1:
      SetStatement(lines, pick / 4, pick / 32);
      break;
    case 2:
      SetCode(lines, pick / 4, pick / 128);
      break;
    default:
      SetWideVariable(lines, pick / 4, pick / 128);
      break;
  }
  std::string changed;
  for (const std::string& line : lines) {
    changed += line;
    // The last line gets an end even if the text had none.
    changed += end;
  }
  return changed;
}

std::optional<std::string> ChangedSessionRecord(std::string_view record, uint32_t pick) try {
  TSession session;
  const std::unique_ptr<QmMemoryStream> stream = record_test::StreamOf(std::string(record));
  session.Read(*stream);
  const auto& variables = session.GetVariables();
  // Kind 1 changes a statement, and so does any other kind when the session has no variables.
  const uint32_t change = pick % 4;
  if (change == 0 && !variables.empty()) {
    variables[(pick / 4) % variables.size()]->SetMaxValue(MaxValueNumber(pick / 128));
  } else if (change == 2 && !variables.empty()) {
    // A variable's type, dimension or origin another code of its list.
    TSessionVar& variable = *variables[(pick / 4) % variables.size()];
    // Fits, being below 2^25. Its remainder by 3 picks the property and its quotient the code:
    // pick 2050 gives 16, so the dimension becomes 16 / 3 % 9 = 5.
    const auto code = static_cast<int32_t>(pick / 128);
    switch (code % 3) {
      case 0:
        variable.SetType(code / 3 % 15);
        break;
      case 1:
        variable.SetDimension(code / 3 % 9);
        break;
      default:
        variable.SetOrigin(code / 3 % 5);
        break;
    }
  } else if (change == 3 && !variables.empty()) {
    TSessionVar& variable = *variables[(pick / 4) % variables.size()];
    const WideGrouping& wide = kWideGroupings[(pick / 128) % kWideGroupings.size()];
    variable.SetName(kWideField);
    variable.SetBaseName(kWideField);
    variable.SetMaxValue(wide.maxValue);
    if (variable.GetNumFormats() > 0) {
      variable.GetFormat(0)->SetValue(wide.values);
    } else {
      variable.AddFormat("Wide", wide.values, nullptr);
    }
    // Counted over all formats after the wide one is in place, so that NonDiscrete agrees with the
    // groupings written.
    int16_t ranges = 0;
    for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
      ranges = static_cast<int16_t>(ranges + (HoldsRangeOrList(variable.GetFormat(f)->GetValue()) ? 1 : 0));
    }
    variable.SetNonDiscrete(ranges);
  } else {
    const std::string statement = StatementText(pick / 32);
    const int32_t subsets = session.GetNumSubsets(TSubset::kAny);
    // As in SetStatement, the index one past the last subset means a new one, here a primary one
    // whatever the pick.
    const auto at = static_cast<int32_t>((pick / 4) % static_cast<uint32_t>(subsets + 1));
    if (at < subsets) {
      session.GetSubset(TSubset::kAny, at)->SetStatement(statement.c_str());
    } else {
      session.AddSubset(statement.c_str(), statement.c_str(), TSubset::kPrimary);
    }
  }
  return record_test::Written([&](QmMemoryStream& written) { session.Write(written); });
} catch (...) {
  // A record the session does not read, or a session it cannot write again, has no such change.
  return std::nullopt;
}

}  // namespace orbalux_fuzz
