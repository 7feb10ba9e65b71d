// The shell's variable tree and report list against plain baselines in the same run:
//   - TCategoryFldListBox::LoadDatabase over 10^4 variables in 30 categories, next to inserting the same 30
//     category items and 10^4 variable items (text, item data, pictures) into a plain TTreeWindow;
//   - TMultiColumnList::SortByColumn over 10^4 rows, next to std::sort of a copy of the same column's texts.
// Windows are made offscreen; the database (a small generated registry with 10^4 extra variables) and a private
// profile live in a scratch folder under $TMPDIR, removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "client/shell/field_trees.h"
#include "client/shell/multi_column_list.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/prefs/preferences.h"
#include "library/files/qm_field.h"
#include "library/startup/qm_library.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_environment.h"

namespace {

const int kVariables = bench_size::Scaled(10000, 100);
// The constructor of TBenchDatabase adds user categories until this count is reached, each defined
// through one of the variables it added. At least as many variables must therefore be added as
// categories are still lacking.
constexpr int kCategories = 30;
const int kRows = bench_size::Scaled(10000, 100);

// The ids 101 to 103 are the ones TBenchBox binds its members to, and the name is the one it
// passes to TDialog, so the two must change together.
const TDialogTemplate kBenchBox{"BenchBox",
                                "Bench",
                                {300, 300},
                                kDialogFont,
                                {{101, kTreeView | kBorder, "", {4, 4, 140, 290}},
                                 {102, kTreeView | kBorder, "", {150, 4, 140, 140}},
                                 {103, kListView | kBorder, "", {150, 150, 140, 140}}}};

class TBenchBox : public TDialog {
 public:
  TBenchBox() : TDialog(nullptr, "BenchBox"), variables(this, 101), plain(this, 102), list(this, 103) {}
  TCategoryFldListBox variables;
  TTreeWindow plain;
  TMultiColumnList list;
};

// The opened database: a generated registry's case file with extra variables up to 10^4, spread over its 6 file
// categories, the 8 built-in ones and 16 user categories.
class TBenchDatabase {
 public:
  explicit TBenchDatabase(const std::string& folder) : database_(catalogue_) {
    synthetic_registry::RegistryDatabaseOptions options;
    options.folder = folder + "/registry";
    options.cases = 20;
    options.seed = 7;
    std::filesystem::create_directories(options.folder);
    synthetic_registry::WriteRegistryDatabase(options);
    catalogue_.AddLocation(options.folder.c_str());
    catalogue_.VerifyDataLocations(nullptr, false);
    database_.Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0);
    const int32_t fields = database_.GetNumVariables();
    std::vector<QmField*> added;
    // Counting on from the fields already there makes kVariables the total, not the number added.
    // The offset of 100000 gives the numbers six digits each, so the names sort as text in numeric
    // order.
    for (int32_t j = fields; j < kVariables; ++j) {
      const std::string name = "Variable " + std::to_string(100000 + j);
      added.push_back(database_.AddExtraVariable(name.c_str(), "Sex", false));
    }
    const int32_t base = database_.GetNumCategories(false);
    // With 14 categories present, k runs from 0 to 15 and the names from "User Category 10" to
    // "User Category 25".
    for (int32_t k = 0; base + k < kCategories; ++k) {
      UserVarStruct definition;
      definition.field = added[static_cast<size_t>(k)];
      definition.categoryName = ("User Category " + std::to_string(10 + k)).c_str();
      database_.SetUserCategory(nullptr, definition);
    }
    // Deals the added variables out in turn over the category numbers, which start at 1: i = 0
    // goes to 1, i = 29 to 30 and i = 30 to 1 again. This follows the loop above so that the user
    // categories exist by then.
    for (size_t i = 0; i < added.size(); ++i) {
      added[i]->SetCategory(static_cast<int16_t>(i % kCategories + 1));
    }
  }
  ~TBenchDatabase() {
    database_.Close();
    catalogue_.Clear();
  }

  TObDatabase& Get() { return database_; }

 private:
  // Declared before database_, which is constructed from it and must be destroyed first.
  TObData catalogue_;
  TObDatabase database_;
};

struct TBenchWorld {
  std::string folder;
  std::unique_ptr<TBenchDatabase> database;
  std::unique_ptr<TBenchBox> box;
};

// Benchmark functions receive only their state, so main hands them the fixtures through this
// pointer. It is set only while the benchmarks run.
TBenchWorld* world = nullptr;

void BM_LoadDatabase(benchmark::State& state) {
  TCategoryFldListBox& tree = world->box->variables;
  bench_timing::TimeIterations(state, kVariables, [&] { tree.LoadDatabase(world->database->Get()); });
  state.counters["items"] = tree.GetCount();
}

void BM_PlainTreeInsert(benchmark::State& state) {
  TObDatabase& database = world->database->Get();
  // Names and categories are gathered before timing starts, so the baseline measures the work on
  // the tree and not the database lookups.
  std::vector<std::string> categories;
  for (uint16_t k = 0; k < database.GetNumCategories(true); ++k) {
    categories.emplace_back(database.GetCategoryName(k));
  }
  std::vector<std::pair<std::string, int>> variables;
  for (uint16_t j = 0; j < database.GetNumVariables(); ++j) {
    const QmField& field = database.GetFieldByNumber(j);
    // A variable whose category is 0 or negative is put in the first category.
    variables.emplace_back(field.GetName().GetCString(), std::max<int>(field.GetCategory(), 1));
  }
  TTreeWindow& tree = world->box->plain;
  bench_timing::TimeIterations(state, kVariables, [&] {
    // Emptying the tree is part of each timed pass; without it the items of earlier passes would
    // pile up.
    tree.DeleteAllItems();
    std::vector<TTreeNode> groups;
    for (size_t k = 0; k < categories.size(); ++k) {
      TTreeNode group = tree.GetRoot().AddChild(categories[k]);
      // The upper bits hold the category number counted from 1 and the low 16 bits stay 0, so the
      // first category gets 65536. Variable items below carry 20 in the low bits, for example
      // 131092 for j = 2.
      group.SetItemData(static_cast<LPARAM>(k + 1) << 16);
      group.SetImageIndex(0);
      group.SetSelectedImageIndex(1);
      groups.push_back(group);
    }
    for (size_t j = 0; j < variables.size(); ++j) {
      // Turns the category number into an index from 0; the remainder keeps a number beyond the
      // last group in range, so with 30 groups 31 lands in the first.
      TTreeNode item =
          groups[static_cast<size_t>(variables[j].second - 1) % groups.size()].AddChild(variables[j].first);
      item.SetItemData((static_cast<LPARAM>(j) << 16) | 20);
      item.SetImageIndex(3);
      item.SetSelectedImageIndex(3);
    }
  });
  state.counters["items"] = tree.GetCount();
}

// Texts of a report column: numbers written with leading digits in no order.
std::vector<std::string> ColumnTexts() {
  std::vector<std::string> texts;
  // The fixed seed and the wrapping unsigned arithmetic give the same texts at every call, so both
  // sort benchmarks work on equal data.
  uint32_t random = 12345;
  for (int i = 0; i < kRows; ++i) {
    random = random * 1103515245 + 12345;
    texts.push_back("Database " + std::to_string(random % 100000) + ", 1975-2020");
  }
  return texts;
}

void BM_MultiColumnSort(benchmark::State& state) {
  TMultiColumnList& list = world->box->list;
  // The library may call this function several times while it settles the iteration count; the
  // rows are added only the first time.
  if (list.GetItemCount() == 0) {
    list.SetColumns({QmString("Name"), QmString("ID")}, {30, 6});
    const std::vector<std::string> texts = ColumnTexts();
    for (int i = 0; i < kRows; ++i) {
      list.AddRowTexts({QmString(texts[static_cast<size_t>(i)].c_str()), QmString(std::to_string(i).c_str())}, 0);
    }
  }
  bench_timing::TimeIterations(state, kRows, [&] { list.SortByColumn(0, false); });
}

void BM_StdSortOfTheTexts(benchmark::State& state) {
  const std::vector<std::string> texts = ColumnTexts();
  bench_timing::TimeIterations(state, kRows, [&] {
    // A fresh copy per pass keeps std::sort from meeting texts it has already sorted; the copying
    // counts in the baseline's time.
    std::vector<std::string> copy = texts;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  });
}

BENCHMARK(BM_PlainTreeInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortOfTheTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already chosen in the environment. This must be set
  // before TUiEnvironment is made.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TBenchWorld bench;
  bench.folder = bench_scratch::MakeFolder("shell-controls");
  // Replaces the user's own home and configuration paths before the library starts, so that the
  // run uses the private profile.
  setenv("HOME", bench.folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (bench.folder + "/config").c_str(), 1);
  // The user interface sees only the program name; the benchmark options stay in argc and argv for
  // benchmark::Initialize.
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  TPreferences().SetDataUser(bench.folder.c_str());
  RegisterDialogTemplate(kBenchBox);
  bench.database = std::make_unique<TBenchDatabase>(bench.folder);
  bench.box = std::make_unique<TBenchBox>();
  bench.box->Create();
  world = &bench;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Taken down in reverse: the box with its filled controls, then the database, then the library,
  // and the folder once the database in it is closed.
  world = nullptr;
  bench.box->Destroy();
  bench.box.reset();
  bench.database.reset();
  QmShutdownLibrary();
  std::filesystem::remove_all(bench.folder);
  return 0;
}
