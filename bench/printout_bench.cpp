// The session-information layout of a rate session whose user definitions run to 10^4 lines (100 user-defined age
// variables of 100 groupings each, every grouping's values written as the labels of the base variable), against
// measuring the same texts once each in the same run:
//   BM_MeasureTexts    every laid-out line's value measured once with the layout's measure (the baseline);
//   BM_LayoutSession   the whole layout (head, rate lines, user definitions) onto pages, each line cut to fit;
//                      "x_measure" is its time over the baseline's, "lines" the lines laid out.
// Text is measured with a table of character widths, as a font measures it, so the two differ only by the layout's
// own work: the definition texts, the cutting of values into pieces and the encoding of the pages.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_timing.h"
#include "client/printing/session_info_lines.h"
#include "client/printing/session_info_pages.h"
#include "engine/session/session.h"

namespace {

constexpr int kVariables = 100;
constexpr int kGroupings = 100;
constexpr int kAges = 120;

double theMeasureSeconds = 0;

// Widths of the printable characters between 5 and 11 units, as a proportional font gives them.
int TextWidth(std::string_view text) {
  static const std::array<int, 128> widths = [] {
    std::array<int, 128> table{};
    for (size_t c = 0; c < table.size(); ++c) table[c] = 5 + static_cast<int>(c % 7);
    return table;
  }();
  int width = 0;
  for (const char c : text) width += widths[static_cast<unsigned char>(c) & 0x7f];
  return width;
}

TInfoMeasure Measure() {
  return {[](char, std::string_view text) { return TextWidth(text); }, [](char) { return 15; }};
}

TSession DefinitionsSession() {
  TSession session(1);
  session.SetDatabase("Synthetic Registry Incidence, 4 Registries, 1992-2021");
  TSessionVar base("Age at Diagnosis", TSessionVar::kNotApplicable, kAges, TSessionVar::kNotSpecial);
  base.SetName("Age at Diagnosis");
  for (int age = 0; age < kAges; ++age) {
    base.AddFormat((" " + std::to_string(age) + " years").c_str(), std::to_string(age).c_str(), nullptr);
  }
  session.AddVariable(base);
  for (int v = 0; v < kVariables; ++v) {
    TSessionVar variable("Age at Diagnosis", v % 2 == 0 ? TSessionVar::kRow : TSessionVar::kColumn, kAges,
                         TSessionVar::kUserAge);
    variable.SetName(("Age groups " + std::to_string(v)).c_str());
    variable.SetOrigin(TSessionVar::kUser);
    for (int g = 0; g < kGroupings; ++g) {
      const int low = (g + v) % (kAges - 3);
      const std::string values = std::to_string(low) + "-" + std::to_string(low + 2) + "," + std::to_string(kAges);
      variable.AddFormat(("Group " + std::to_string(g)).c_str(), values.c_str(), nullptr);
    }
    session.AddVariable(variable);
  }
  return session;
}

std::vector<std::string> Layout(const TSession& session) {
  TSessionInfoPages pages(Measure(), 684, 1008, 166, 10);
  TSessionInfoLines(pages, session, "Cite the software.", true).AddSessionInfo();
  return pages.GetPageTexts();
}

// The value of every laid-out line.
std::vector<std::string> LaidOutValues(const TSession& session) {
  std::vector<std::string> values;
  for (const std::string& page : Layout(session)) {
    for (const std::string_view line : InfoPageLines(page)) values.emplace_back(DecodeInfoLine(line).value);
  }
  return values;
}

void BM_MeasureTexts(benchmark::State& state) {
  const std::vector<std::string> values = LaidOutValues(DefinitionsSession());
  const TInfoMeasure measure = Measure();
  int64_t total = 0;
  theMeasureSeconds = bench_timing::TimeIterations(state, static_cast<int64_t>(values.size()), [&] {
    for (const std::string& value : values) total += measure.width(kValueCode, value);
    benchmark::DoNotOptimize(total);
  });
  state.counters["lines"] = static_cast<double>(values.size());
}

void BM_LayoutSession(benchmark::State& state) {
  const TSession session = DefinitionsSession();
  const size_t lines = LaidOutValues(session).size();
  const double seconds = bench_timing::TimeIterations(state, static_cast<int64_t>(lines), [&] {
    benchmark::DoNotOptimize(Layout(session));
  });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["x_measure"] = seconds / theMeasureSeconds;
}

}  // namespace

BENCHMARK(BM_MeasureTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutSession)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
