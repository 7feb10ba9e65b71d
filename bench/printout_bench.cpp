// The session-information layout of a rate session whose user definitions run to 10^4 lines (100 user-defined age
// variables of 100 groupings each, every grouping's values written as the labels of the base variable), against
// measuring the same texts once each in the same run:
//   BM_MeasureTexts    every laid-out line's value measured once with the layout's measure (the baseline);
//   BM_LayoutSession   the whole layout (head, rate lines, user definitions) onto pages, each line cut to fit;
//                      "x_measure" is its time over the baseline's, "lines" the lines laid out.
// Text is measured with a table of character widths, as a font measures it, so the two differ only by the layout's
// own work: the definition texts, the cutting of values into pieces and the encoding of the pages.
// And the placing of the sections of a matrix printout over a matrix of 10^4 pages (each wider and higher than the
// paper), against summing the same label sizes in the same run:
//   BM_SumLabelSizes   every page's row and column label sizes and header sizes summed (the baseline);
//   BM_SetupSections   the first BeginPrinting of a result window's printout (offscreen, on the PDF printer):
//                      every page selected in the grid, both axes cut, the sections placed under the progress
//                      dialog; "x_sum" is its time over the baseline's, "sections" the sections placed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "client/jobs/progress_templates.h"
#include "client/printing/session_info_lines.h"
#include "client/printing/session_info_pages.h"
#include "client/printing/zmx_printout.h"
#include "client/results/data_mtx.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/startup/qm_library.h"
#include "platform/ui/application.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/printer.h"
#include "platform/ui/ui_environment.h"
#include "platform/ui/win_values.h"
#include "platform/ui/window.h"

namespace {

constexpr int kVariables = 100;
constexpr int kGroupings = 100;
constexpr int kAges = 120;
const int32_t kMatrixPages = bench_size::Scaled(10000, 20);
constexpr int32_t kMatrixRows = 40;
constexpr int32_t kMatrixCols = 16;

double theMeasureSeconds = 0;
double theSumSeconds = 0;

// Widths of the printable characters between 5 and 11 units, as a proportional font gives them.
int TextWidth(std::string_view text) {
  static const std::array<int, 128> widths = [] {
    std::array<int, 128> table{};
    for (size_t c = 0; c < table.size(); ++c)
      table[c] = 5 + static_cast<int>(c % 7);
    return table;
  }();
  int width = 0;
  for (const char c : text)
    width += widths[static_cast<unsigned char>(c) & 0x7f];
  return width;
}

TInfoMeasure Measure() {
  return {[](char, std::string_view text) { return TextWidth(text); }, [](char) { return 15; }};
}

TSession DefinitionsSession() {
  TSession session(statistic_codes::kCrudeRates);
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
    for (const std::string_view line : InfoPageLines(page))
      values.emplace_back(DecodeInfoLine(line).value);
  }
  return values;
}

void BM_MeasureTexts(benchmark::State& state) {
  const std::vector<std::string> values = LaidOutValues(DefinitionsSession());
  const TInfoMeasure measure = Measure();
  int64_t total = 0;
  theMeasureSeconds = bench_timing::TimeIterations(state, static_cast<int64_t>(values.size()), [&] {
    for (const std::string& value : values)
      total += measure.width(kValueCode, value);
    benchmark::DoNotOptimize(total);
  });
  state.counters["lines"] = static_cast<double>(values.size());
}

void BM_LayoutSession(benchmark::State& state) {
  const TSession session = DefinitionsSession();
  const size_t lines = LaidOutValues(session).size();
  const double seconds = bench_timing::TimeIterations(state, static_cast<int64_t>(lines),
                                                      [&] { benchmark::DoNotOptimize(Layout(session)); });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["x_measure"] = seconds / theMeasureSeconds;
}

// Pages of 40 rows of 17 units and 16 columns of 99 units beside a row header of 100: each page is cut into two
// pieces of columns and two blocks of rows on Letter landscape.
std::unique_ptr<VellMatrix3> ManyPages() {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  matrix->SetTitle("Crude Rates");
  char cell[VellMatrix2::kCellSize] = {};
  for (int32_t p = 0; p < kMatrixPages; ++p) {
    auto page = matrix->NewPage(kMatrixRows, kMatrixCols);
    page->GetNameLabel()->AddLabel(-1, ("Registry " + std::to_string(p)).c_str(), p, 0);
    page->GetColLevels()->AddLabel(-1, "Sex", 0, 20);
    page->GetRowLevels()->AddLabel(-1, "Year", 0, 100);
    for (int32_t c = 0; c < kMatrixCols; ++c) {
      page->GetColLabel(c)->AddLabel(-1, ("C" + std::to_string(c)).c_str(), c, 99);
    }
    for (int32_t r = 0; r < kMatrixRows; ++r) {
      page->GetRowLabel(r)->AddLabel(-1, std::to_string(1980 + r).c_str(), r, 17);
      const double value = r + p * 0.5;
      std::memcpy(cell, &value, sizeof value);
      page->SetElement(cell, r, 0, false);
    }
    matrix->AddPage(std::move(page), -1);
  }
  return matrix;
}

int64_t SumSizes(const QmMatrixLabel& labels) {
  int64_t sum = 0;
  for (int16_t i = 0; i < labels.GetNumLabels(); ++i)
    sum += labels.GetPixelSize(i);
  return sum;
}

// What the section placing works over, made once: the matrix shown in a grid, the session and the printer.
struct TMatrixScene {
  TSession session{statistic_codes::kCrudeRates};
  std::unique_ptr<VellMatrix3> matrix = ManyPages();
  TWindow parent{nullptr};
  std::unique_ptr<TDataMtx> grid;
  TPrinter printer;
};

TMatrixScene* theScene = nullptr;

void BM_SumLabelSizes(benchmark::State& state) {
  VellMatrix3& matrix = *theScene->matrix;
  theSumSeconds = bench_timing::TimeIterations(state, kMatrixPages, [&] {
    int64_t total = 0;
    for (int32_t p = 0; p < matrix.GetNumPages(); ++p) {
      const VellMatrix2& page = *matrix.GetPage(p);
      total += SumSizes(*page.GetColLevels()) + SumSizes(*page.GetRowLevels());
      for (int32_t r = 0; r < page.GetNumRowLabels(); ++r)
        total += SumSizes(*page.GetRowLabel(r));
      for (int32_t c = 0; c < page.GetNumColLabels(); ++c)
        total += SumSizes(*page.GetColLabel(c));
    }
    benchmark::DoNotOptimize(total);
  });
}

void BM_SetupSections(benchmark::State& state) {
  TMatrixScene& scene = *theScene;
  size_t sections = 0;
  const double seconds = bench_timing::TimeIterations(state, kMatrixPages, [&] {
    TZmxPrintout printout(scene.printer, "Rates", *scene.grid, "Orbalux", scene.session, true, 250, 250, 250, 250);
    TPrintDC dc(scene.printer);
    printout.SetPrintParams(&dc, {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)});
    printout.BeginPrinting();
    sections = printout.GetSections() != nullptr ? printout.GetSections()->Sections().size() : 0;
    printout.EndPrinting();
  });
  state.counters["sections"] = static_cast<double>(sections);
  state.counters["x_sum"] = seconds / theSumSeconds;
}

}  // namespace

BENCHMARK(BM_MeasureTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumLabelSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupSections)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  RegisterProgressTemplates();
  {
    TApplication application("Orbalux");
    TMatrixScene scene;
    scene.printer.GetPageSetupData().Orientation = DMORIENT_LANDSCAPE;
    scene.parent.Create();
    scene.parent.MoveWindow(0, 0, 800, 600);
    scene.grid = std::make_unique<TDataMtx>(&scene.parent, scene.session, *scene.matrix, 0);
    scene.grid->Create();
    scene.grid->MoveWindow(0, 0, 600, 300);
    application.PumpWaitingMessages();
    theScene = &scene;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theScene = nullptr;
    scene.grid.reset();
  }
  QmShutdownLibrary();
  return 0;
}
