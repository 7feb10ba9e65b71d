// The values of the sample sessions' keys, run as run-session runs a stored session over a small registry database:
// the input picks a sample (its text form, made over the fixed database) and changes up to four of its key=value
// lines. Each change is a number of two bytes and a byte of what it does: 0 to 7 set the value of the line of that
// number among the sample's key=value lines (modulo their count) to "", "-1", "0", "32767", "32768", "2147483648",
// 300 letters or "abc"; 8 repeats that line; 9 to 95 set the MaxValue of a variable section (the number picks the
// section) to a large or odd value (the byte picks it); 96 to 175 put a selection statement (the number picks it: as it
// is, or with trailing words, a dangling operator, unbalanced parentheses or a value that is no code) into the
// subset section's statement line the byte picks, or into a subset section added to the session (session_mutations.h);
// any other takes the next byte as a length and that many of the bytes after it as the value of the key=value line.
// The sample registry and the samples' texts are made on the first input, the empty one the fuzz program gives before
// it times any. The session is read, checked against its database, prepared and its calculation set up (the check of
// the session for its run), then calculated; an accepted session also goes through the binary record and back to the
// same text. A refusal by the library's exceptions or the session's own ends the input; a session the set-up accepted
// runs without the codes of a selection that cannot run or a field that is missing (50 and 56), which the set-up
// refuses, and a calculation that finishes leaves a result whose cells are written. Anything else, a crash or a
// sanitizer report included, is a fault.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "engine/calc/calc.h"
#include "engine/calculations/run_preparation.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_registry.h"
#include "fuzz/session_mutations.h"
#include "library/core/qm_memory_stream.h"

namespace {

constexpr size_t kMostChanges = 4;
constexpr uint8_t kRepeatLine = 8;
constexpr uint8_t kFirstMaxValue = 9;
constexpr uint8_t kFirstStatement = 96;
constexpr uint8_t kFirstLiteral = 176;
constexpr size_t kLongValue = 300;

// The text forms of the samples over the fixed database, in the order of their file names, each as its lines.
const std::vector<std::vector<std::string>>& SampleLines() {
  static const std::vector<std::vector<std::string>> samples = [] {
    std::vector<sample_sessions::SampleSession> sessions = orbalux_fuzz::TheSampleRegistry().samples;
    std::sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
    std::vector<std::vector<std::string>> lines;
    const std::filesystem::path text = orbalux_fuzz::FixedFolder() / "sample.txt";
    for (const sample_sessions::SampleSession& sample : sessions) {
      sample.session.ExportAsText(text.c_str());
      const std::string bytes = orbalux_fuzz::ReadFile(text);
      std::vector<std::string>& sampleLines = lines.emplace_back();
      for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find("\r\n", start), bytes.size());
        sampleLines.push_back(bytes.substr(start, end - start));
        start = end + 2;
      }
    }
    return lines;
  }();
  return samples;
}

std::string SweepValue(uint8_t action) {
  static const std::string kValues[] = {"",   "-1", "0", "32767", "32768", "2147483648", std::string(kLongValue, 'x'),
                                        "abc"};
  return kValues[action];
}

// The sample's text with the input's changes.
std::string ChangedText(std::string_view input) {
  const std::vector<std::vector<std::string>>& samples = SampleLines();
  std::vector<std::string> lines = samples[static_cast<uint8_t>(input[0]) % samples.size()];
  std::vector<size_t> keyLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] != '[' && lines[i].find('=') != std::string::npos) {
      keyLines.push_back(i);
    }
  }
  size_t at = 1;
  for (size_t change = 0; change < kMostChanges && at + 3 <= input.size(); ++change) {
    const size_t number = static_cast<uint8_t>(input[at]) * 256u + static_cast<uint8_t>(input[at + 1]);
    const auto action = static_cast<uint8_t>(input[at + 2]);
    at += 3;
    std::string& line = lines[keyLines[number % keyLines.size()]];
    const std::string key = line.substr(0, line.find('='));
    if (action < kRepeatLine) {
      line = key + "=" + SweepValue(action);
    } else if (action == kRepeatLine) {
      line += "\r\n" + line;
    } else if (action < kFirstStatement) {
      orbalux_fuzz::SetMaxValue(lines, static_cast<uint32_t>(number), action - kFirstMaxValue);
    } else if (action < kFirstLiteral) {
      orbalux_fuzz::SetStatement(lines, action - kFirstStatement, static_cast<uint32_t>(number));
    } else if (at < input.size()) {
      const size_t length = std::min<size_t>(static_cast<uint8_t>(input[at]), input.size() - at - 1);
      line = key + "=" + std::string(input.substr(at + 1, length));
      at += 1 + length;
    }
  }
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

}  // namespace

ORBALUX_FUZZ_TARGET(session_values) {
  SampleLines();
  if (input.empty()) {
    return;
  }
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::string sessionFile = (folder / "session.txt").string();
  orbalux_fuzz::WriteFile(sessionFile, ChangedText(input));
  TSession session;
  std::unique_ptr<run_session::SessionCalculation> calculation;
  if (!orbalux_fuzz::AcceptsSession([&] {
        run_session::ReadSessionFile(sessionFile.c_str(), session);
        CheckSessionAgainstStoredDatabase(session);
        PrepareSessionForRun(session);
        calculation = run_session::MakeSessionCalculation(session, false);
        calculation->Prepare();
      })) {
    return;
  }
  // What the text form's reader accepts the binary record holds: written and read back, the session exports the
  // same text.
  const std::string record = record_test::Written([&](QmMemoryStream& stream) { session.Write(stream); });
  TSession reread;
  orbalux_fuzz::ReadWhole(record, [&](QmMemoryStream& stream) { reread.Read(stream); });
  const std::string first = (folder / "first.txt").string();
  const std::string second = (folder / "second.txt").string();
  session.ExportAsText(first.c_str());
  reread.ExportAsText(second.c_str());
  orbalux_fuzz::Check(orbalux_fuzz::ReadFile(first) == orbalux_fuzz::ReadFile(second),
                      "an accepted session written as a record and read back exports another text");
  const std::string output = (folder / "output").string();
  const int32_t code = calculation->Calculate(output.c_str());
  orbalux_fuzz::Check(code != TCalc::kInvalidSearch && code != TCalc::kVariableNotFound,
                      "a session its calculation's set-up accepted ends its run with a code the set-up refuses");
  if (code != 0) {
    return;
  }
  const std::unique_ptr<run_session::SessionResult> result = run_session::ReadSessionResult(output.c_str(), session);
  result->FirstPageText();
  QmMemoryStream cells;
  result->WriteCellLines(cells);
}
