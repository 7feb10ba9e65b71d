// The matrix page grid on a page of 1000 x 1000 cells against a page of 50 x 50 cells that also fills the window, in
// the same run, both grids 800 x 600 and offscreen: a full repaint, a scroll by one row and by one column (there and
// back), and the page set-up (MatrixReset: the sizes of every row and column and the layout). Painting walks only
// the slots in view, so the large page's paints and scrolls stay near the small page's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_timing.h"
#include "client/results/data_mtx.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/startup/qm_library.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/ui_environment.h"
#include "platform/ui/win_values.h"

namespace {

std::unique_ptr<VellMatrix3> Matrix(int32_t size) {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  auto page = matrix->NewPage(size, size);
  page->GetColLevels()->AddLabel(-1, "Sex", 0, 0);
  page->GetRowLevels()->AddLabel(-1, "Year", 0, 0);
  for (int32_t i = 0; i < size; ++i) {
    page->GetColLabel(i)->AddLabel(-1, ("Column " + std::to_string(i)).c_str(), i, 0);
    page->GetRowLabel(i)->AddLabel(-1, std::to_string(1000 + i).c_str(), i, 0);
  }
  char cell[VellMatrix2::kCellSize] = {};
  for (int32_t r = 0; r < size; ++r) {
    for (int32_t c = 0; c < size; ++c) {
      const double value = r * 0.5 + c;
      std::memcpy(cell, &value, sizeof value);
      page->SetElement(cell, r, c, false);
    }
  }
  matrix->AddPage(std::move(page), -1);
  return matrix;
}

struct TBenchGrid {
  explicit TBenchGrid(int32_t size) : matrix(Matrix(size)), parent(nullptr) {
    parent.Create();
    parent.MoveWindow(0, 0, 820, 620);
    grid = std::make_unique<TDataMtx>(&parent, TSession(statistic_codes::kAgeAdjustedRates), *matrix, 0);
    grid->Create();
    grid->MoveWindow(0, 0, 800, 600);
    parent.ShowWindow(SW_SHOW);
    ui_runtime::PumpWaitingMessages();
    grid->UpdateWindow();
  }

  std::unique_ptr<VellMatrix3> matrix;
  TWindow parent;
  std::unique_ptr<TDataMtx> grid;
};

TBenchGrid* small = nullptr;
TBenchGrid* large = nullptr;

TDataMtx& Grid(const benchmark::State& state) {
  return *(state.range(0) == 0 ? small : large)->grid;
}

void BM_FullPaint(benchmark::State& state) {
  TDataMtx& grid = Grid(state);
  bench_timing::TimeIterations(state, 1, [&grid] {
    grid.Invalidate(true);
    grid.UpdateWindow();
  });
}

void BM_ScrollOneRow(benchmark::State& state) {
  TDataMtx& grid = Grid(state);
  bench_timing::TimeIterations(state, 2, [&grid] {
    grid.Scroller().ScrollToRow(1);
    grid.Scroller().ScrollToRow(0);
  });
}

void BM_ScrollOneColumn(benchmark::State& state) {
  TDataMtx& grid = Grid(state);
  bench_timing::TimeIterations(state, 2, [&grid] {
    grid.Scroller().ScrollToCol(1);
    grid.Scroller().ScrollToCol(0);
  });
}

void BM_MatrixReset(benchmark::State& state) {
  TDataMtx& grid = Grid(state);
  bench_timing::TimeIterations(state, 1, [&grid] {
    grid.MatrixReset(false);
    grid.UpdateWindow();
  });
}

// Argument 0: the 50 x 50 page; 1: the 1000 x 1000 page.
BENCHMARK(BM_FullPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixReset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  {
    TBenchGrid smallGrid(50);
    TBenchGrid largeGrid(1000);
    small = &smallGrid;
    large = &largeGrid;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    small = nullptr;
    large = nullptr;
  }
  return 0;
}
