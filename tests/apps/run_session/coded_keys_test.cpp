// Every code of every coded key of the sample sessions set to each other code of its list, in the text form and in
// the binary record: the session is read, checked against its database and set up for its run as run-session does
// it, and then either runs to a result the data explain (not all zero, where every sample's data have cases; as many
// cells at least as its table's groupings make) or is refused before any record is read, in one sentence that names
// the section and the key. Never a run that fails on its way, a signal or a half table.
//
// The samples are made over a small database, so that the runs are quick; a coded key is a line "<key>=<code>
// (<name>)" whose rule (session_text::KeyRule) is a code of a list. The cases of each sample are spread over the
// test's shards by their number. The binary record of an edit that reads as the same session as its text form runs
// as that one did.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/run_session/session_file.h"
#include "apps/run_session/session_result.h"
#include "engine/calc/calc.h"
#include "engine/calculations/run_preparation.h"
#include "engine/calculations/session_calculations.h"
#include "engine/calculations/session_database_checks.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_parallel_runs.h"
#include "library/startup/qm_library.h"
#include "tests/apps/run_session/session_edit.h"
#include "tests/engine/support/stream_bytes.h"
#include "tests/support/io_test_support.h"

namespace {

// The slices each sample's cases are cut into, one test each.
constexpr int32_t kSlices = 6;
constexpr const char* kSamples[] = {
    "frequency.vf",         "crude-rates.vi",     "age-adjusted-trends.vi", "case-listing.vl", "survival-listing.vs",
    "survival-relative.vs", "survival-period.vs", "referent-rates.vi",      "mpsir.vm",        "prevalence.vp",
};
// The samples over the small database the build made for this test.
const std::string kSamplesFolder = CODED_KEYS_SAMPLES;

// The library started, the record passes on the calling thread alone: the cells are the same on any number of
// workers, and thousands of runs start no threads.
class LibraryStarted : public ::testing::Environment {
 public:
  void SetUp() override {
    QmInitializeLibrary();
    QmSetWorkerThreads(1);
  }
  void TearDown() override { QmShutdownLibrary(); }
};
[[maybe_unused]] ::testing::Environment* const theLibrary = ::testing::AddGlobalTestEnvironment(new LibraryStarted);

// A coded line of a sample's text form: its section and key, its code and how many codes its list holds.
struct CodedLine {
  std::string section;
  std::string key;
  int32_t code;
  int32_t codes;
};

std::vector<CodedLine> CodedLines(const std::string& text, int32_t kind) {
  constexpr const char* kRule = "a code from 0 to ";
  std::vector<CodedLine> lines;
  std::istringstream stream(text);
  std::string section;
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.starts_with("[") && line.ends_with("]")) {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t equals = line.find('=');
    const size_t blank = line.find(" (", equals);
    if (equals == std::string::npos || blank == std::string::npos ||
        line.find_first_not_of("-0123456789", equals + 1) != blank) {
      continue;
    }
    const std::string key = line.substr(0, equals);
    const std::string rule = session_text::KeyRule(kind, section, key);
    if (rule.starts_with(kRule)) {
      lines.push_back({section, key, std::atoi(line.c_str() + equals + 1), std::atoi(rule.c_str() + 17) + 1});
    }
  }
  return lines;
}

// One edit: the line and the code it is given.
struct CodedEdit {
  CodedLine line;
  int32_t code;
};

std::ostream& operator<<(std::ostream& out, const CodedEdit& edit) {
  return out << "[" << edit.line.section << "] " << edit.line.key << "=" << edit.code << " (was " << edit.line.code
             << ")";
}

// The sample's edits of slice (cases whose number gives it).
std::vector<CodedEdit> SliceOfEdits(const std::string& sample, int32_t slice) {
  TSession session;
  run_session::ReadSessionFile((kSamplesFolder + "/" + sample).c_str(), session);
  std::vector<CodedEdit> edits;
  int32_t number = 0;
  for (const CodedLine& line :
       CodedLines(io_test::ReadAll(kSamplesFolder + "/" + sample + ".txt"), session.GetSessionType())) {
    for (int32_t code = 0; code < line.codes; ++code) {
      if (code != line.code && number++ % kSlices == slice) {
        edits.push_back({line, code});
      }
    }
  }
  return edits;
}

// The binary record holds what follows a variable of the MP-SIR event type by that type, and a nested referent-rate
// session by the kind: no one value changes either.
bool RecordCanHold(const CodedEdit& edit) {
  const auto changes = [&edit](int32_t code) { return edit.code == code || edit.line.code == code; };
  const bool variable = edit.line.section.find("Var") != std::string::npos;
  return !(edit.line.key == "Type" && variable && changes(TSessionVar::kMpSirEvent)) &&
         !(edit.line.key == "Statistic" && changes(statistic_codes::kMpSir));
}

// The session's binary record, for comparing what two forms read as: its execution start, which the text form keeps
// to six decimals, left out; empty when the writer refuses it.
std::string RecordOf(TSession session) {
  session.SetParameter(session_parameters::kExecutionStart, 0);
  try {
    return record_test::Written([&session](QmMemoryStream& stream) { session.Write(stream); });
  } catch (const QmException&) {
    return "";
  }
}

// The session the file reads as, in its binary record; empty when it does not read.
std::string ReadRecord(const std::string& path) {
  TSession session;
  try {
    run_session::ReadSessionFile(path.c_str(), session);
  } catch (const QmException&) {
    return "";
  }
  return RecordOf(session);
}

// A subset given another type selects the cases its statement names: a table of zeros is the data's answer when
// the small database holds none of them.
bool MayLeaveNobody(const CodedEdit& edit) {
  return edit.line.section.starts_with("Subset") && edit.line.key == "Type";
}

// The product of the groupings of the variables on each table dimension (an MP-SIR frequency table's are its own
// ones) that the calculation reads from the data files (it lays out those it makes itself in its own way): the
// fewest cells a table of them holds.
int64_t FewestCells(const TSession& session) {
  const bool alternative =
      session.GetSessionType() == TSession::kMpSir &&
      session.GetParameter(mpsir_parameters::kOutputTableType) == mpsir_parameters::kFrequencyOutput;
  int64_t cells = 1;
  for (const auto& variable : session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    const bool counted = alternative ? dimension >= TSessionVar::kAltPage : variable->IsOnTableAxis();
    const bool calculated =
        variable->GetOrigin() == TSessionVar::kCalculated || variable->GetOrigin() == TSessionVar::kCalculatedAge;
    if (counted && !calculated && variable->GetNumFormats() > 0) {
      cells *= variable->GetNumFormats();
    }
  }
  return cells;
}

// What a calculation gave: its code, or its failure's text, and its cells.
struct Result {
  int32_t code = 0;
  std::string error;
  int64_t cells = 0;
  int64_t nonZero = 0;
};

// What became of one form of an edit: the session it read as, in its binary record, and its refusal, or the run's
// result and the fewest cells its table may hold.
struct Outcome {
  std::string record;
  std::string refusal;
  Result result;
  int64_t fewest = 0;
};

// What a calculation computes from: its own session after its set-up (an MP-SIR calculation reads its referent rates'
// session from the table file, not the one the session nests).
std::string CalculationInput(TCalc& calculation) {
  TSession own(calculation.GetSession());
  own.SetRateSession(nullptr);
  return std::to_string(own.GetSessionType()) + RecordOf(own);
}

Result Calculated(TCalc& calculation, const TSession& session, const std::string& folder) {
  Result result;
  const std::string output = folder + "/output";
  try {
    result.code = calculation.Calculate(output.c_str());
  } catch (const QmException& failure) {
    result.code = -1;
    result.error = failure.GetErrorMessage();
    return result;
  }
  if (result.code != 0) {
    result.error = calculation.GetProgress().GetRecord().text;
    return result;
  }
  const std::unique_ptr<run_session::SessionResult> cells = run_session::ReadSessionResult(output.c_str(), session);
  std::istringstream lines(record_test::Written([&cells](QmMemoryStream& stream) { cells->WriteCellLines(stream); }));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string page;
    std::string row;
    std::string column;
    std::string value;
    fields >> page >> row >> column >> value;
    ++result.cells;
    result.nonZero += value != "0" && value != "." ? 1 : 0;
  }
  return result;
}

// The results of a slice's calculations by what they computed from.
using Results = std::map<std::string, Result>;

// The form read, checked against the database of the folder it came from (the values the database cannot hold, which
// the copy that runs refuses first), settled as a run settles it, set up and run, unless a calculation of the slice
// computed from the same already. The checks before a run, which judge a session as a whole, are the table tests'.
Outcome RunEdited(const std::string& path, TObDatabase& database, const std::string& folder, Results& results) {
  Outcome outcome;
  TSession session;
  std::unique_ptr<TCalc> calculation;
  try {
    run_session::ReadSessionFile(path.c_str(), session);
    outcome.record = RecordOf(session);
    CheckSessionAgainstDatabase(session, database);
    PrepareSessionForRun(session);
    calculation = CreateSessionCalc(session, nullptr);
    PrepareSessionCalc(session, *calculation);
  } catch (const QmException& refusal) {
    outcome.refusal = refusal.GetErrorMessage();
    return outcome;
  }
  const std::string input = CalculationInput(*calculation);
  auto found = results.find(input);
  if (found == results.end()) {
    found = results.emplace(input, Calculated(*calculation, session, folder)).first;
  }
  outcome.result = found->second;
  outcome.fewest = session.IsCaseListing() != 0 ? 1 : FewestCells(session);
  return outcome;
}

// The refusal names a section and a key in the readers' one sentence (after the file's name, for a text form).
bool NamesSectionAndKey(const std::string& refusal) {
  const size_t sentence = refusal.find("Invalid File - \"");
  const size_t section = refusal.find("\" in section [", sentence);
  return sentence != std::string::npos && section != std::string::npos &&
         refusal.find("] is not ", section) != std::string::npos && refusal.find('\n') == std::string::npos;
}

void ExpectExplained(const Outcome& outcome, const CodedEdit& edit, const std::string& form) {
  if (!outcome.refusal.empty()) {
    EXPECT_TRUE(NamesSectionAndKey(outcome.refusal)) << form << " " << edit << ": " << outcome.refusal;
    return;
  }
  const Result& result = outcome.result;
  EXPECT_EQ(result.code, 0) << form << " " << edit << ": " << result.error;
  if (result.code == 0) {
    EXPECT_TRUE(result.nonZero > 0 || MayLeaveNobody(edit)) << form << " " << edit << ": a table of zeros";
    EXPECT_GE(result.cells, outcome.fewest) << form << " " << edit << ": fewer cells than the table's groupings";
  }
}

struct Slice {
  const char* sample;
  int32_t slice;
};

void PrintTo(const Slice& slice, std::ostream* out) {
  *out << slice.sample << " slice " << slice.slice;
}

std::vector<Slice> AllSlices() {
  std::vector<Slice> slices;
  for (const char* sample : kSamples) {
    for (int32_t slice = 0; slice < kSlices; ++slice) {
      slices.push_back({sample, slice});
    }
  }
  return slices;
}

class CodedKeysTest : public ::testing::TestWithParam<Slice> {};

// The database the samples came from, opened once for every edit of the slice.
TEST_P(CodedKeysTest, EachCodeRunsOrIsRefusedNamingItsKey) {
  const std::string sample = kSamplesFolder + "/" + GetParam().sample;
  TSession original;
  run_session::ReadSessionFile(sample.c_str(), original);
  Results results;
  OpenDataFolderDatabase(original, SessionDataFolder(original).c_str(), [&](TObDatabase& database) {
    for (const CodedEdit& edit : SliceOfEdits(GetParam().sample, GetParam().slice)) {
      const io_test::TempDir folder;
      const std::string value = std::to_string(edit.code) + " (edited)";
      const session_edit::Edit change{sample.c_str(), edit.line.section.c_str(), edit.line.key.c_str(), value.c_str()};
      const Outcome text = RunEdited(session_edit::TextForm(change, folder.Path()), database, folder.Path(), results);
      ExpectExplained(text, edit, "text");
      if (RecordCanHold(edit)) {
        const std::string code = std::to_string(edit.code);
        const session_edit::Edit record{sample.c_str(), edit.line.section.c_str(), edit.line.key.c_str(), code.c_str()};
        const std::string binary = session_edit::BinaryForm(record, folder.Path());
        if (text.record.empty() || ReadRecord(binary) != text.record) {
          ExpectExplained(RunEdited(binary, database, folder.Path(), results), edit, "binary");
        }
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Samples, CodedKeysTest, ::testing::ValuesIn(AllSlices()));

}  // namespace
