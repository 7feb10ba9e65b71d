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
// the session for its run); a refusal by the library's exceptions or the session's own ends the input. An accepted
// session is saved as its binary record, the form the program saves, and that file is run as run-session runs it: it
// reads back to the same text, the checks and the set-up accept it, and its calculation runs to its end
// (accepted_run.h: no result code but 0, no refusal but that of a prevalence's lost case outside every survival
// cohort) and leaves a result whose cells are written. Anything else, a crash or a sanitizer report included, is a
// fault.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/make_samples/sample_sessions.h"
#include "apps/run_session/local_run_copy.h"
#include "apps/run_session/session_calculation.h"
#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/session/session.h"
#include "fuzz/accepted_run.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_registry.h"
#include "fuzz/session_mutations.h"
#include "library/core/qm_exception.h"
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

// run-session's steps before the calculation: the session file read (opened: the session as read), made into the copy
// that runs from its stored database (the program's Execute road, every question answered Yes), and its calculation
// set up (the check of the session for its run).
std::unique_ptr<run_session::SessionCalculation> SetUpRun(const std::string& file, TSession& session,
                                                          TSession& opened) {
  run_session::ReadSessionFile(file.c_str(), opened);
  session = opened;
  TUnwatchedAnswers answers;
  run_session::MakeLocalRunCopy(session, "", answers);
  std::unique_ptr<run_session::SessionCalculation> calculation = run_session::MakeSessionCalculation(session, false);
  calculation->Prepare();
  return calculation;
}

std::string TextOf(const TSession& session) {
  const std::filesystem::path text = orbalux_fuzz::ScratchFolder() / "exported.txt";
  session.ExportAsText(text.c_str());
  return orbalux_fuzz::ReadFile(text);
}

}  // namespace

ORBALUX_FUZZ_TARGET(session_values) {
  SampleLines();
  if (input.empty()) {
    return;
  }
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::string textFile = (folder / "session.txt").string();
  orbalux_fuzz::WriteFile(textFile, ChangedText(input));
  TSession fromText;
  TSession opened;
  if (!orbalux_fuzz::AcceptsSession([&] { SetUpRun(textFile, fromText, opened); })) {
    return;
  }
  // The program saves the session it opened as its binary record, which reads whole; run-session runs that file as
  // it ran the text: it reads the same session, which the checks and the set-up accept as well.
  const std::string record = record_test::Written([&](QmMemoryStream& stream) { opened.Write(stream); });
  orbalux_fuzz::ReadWhole(record, [](QmMemoryStream& stream) { TSession().Read(stream); });
  const std::string recordFile = (folder / "session.ses").string();
  orbalux_fuzz::WriteFile(recordFile, record);
  TSession session;
  TSession saved;
  std::unique_ptr<run_session::SessionCalculation> calculation;
  try {
    calculation = SetUpRun(recordFile, session, saved);
  } catch (const QmException& refusal) {
    orbalux_fuzz::Fail(std::string("the run refuses the saved record of a session it accepted: ") +
                       refusal.GetErrorMessage());
  }
  orbalux_fuzz::Check(TextOf(saved) == TextOf(opened),
                      "an accepted session saved as its record and read back exports another text");
  const std::string output = (folder / "output").string();
  if (!orbalux_fuzz::RunFinishes(*calculation, session, output)) {
    return;
  }
  const std::unique_ptr<run_session::SessionResult> result = run_session::ReadSessionResult(output.c_str(), session);
  result->FirstPageText(session);
  QmMemoryStream cells;
  result->WriteCellLines(cells);
}
