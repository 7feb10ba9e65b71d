// The variable editor against baselines in the same run:
//   - Add All, one grouping per code named by codes, over 32,000 typed codes, next to appending the same 32,000
//     names to a plain list view at once;
//   - the merged editor's Add All of 15,000 groupings (every combination of two variables of 100 and 150 value
//     labels), next to appending 15,000 names to a plain list view;
//   - the codes no grouping uses (GetMissingValues) over eight-digit codes, next to the same few groupings over
//     three-digit codes: the work follows the groupings, not the width of the codes.
// Windows are made offscreen; the add-rest box and the merged editor's variable chooser are answered by the
// benchmark's own modal host. The database (a small
// generated registry) and a private profile live in a scratch folder under $TMPDIR, removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "bench/answering_host.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "client/dictionary/add_rest_dialog.h"
#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/edit_variable_dialog.h"
#include "client/dictionary/merge_all_dialog.h"
#include "client/dictionary/merge_dialog.h"
#include "client/sessionui/common/session_templates.h"
#include "client/sessionui/common/vell_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/dict_update.h"
#include "library/formats/qm_format.h"
#include "library/startup/qm_library.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_window.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/ui_environment.h"

namespace {

const int kCodes = bench_size::Scaled(32000, 300);
const int kMergedGroupings = bench_size::Scaled(15000, 150);
// The two variables Add All combines: 100 x 150 value labels.
constexpr const char* kHundred = "Hundred Groups";
constexpr const char* kHundredFifty = "Hundred Fifty Groups";

// Answers the add-rest box with "one grouping per code, named by codes", the variable chooser with the two
// variables, and every message box with OK.
struct TBenchModalHost : bench_ui::TAnsweringHost {
  TBenchModalHost() : TAnsweringHost(TAddRestDialog::kNamesByCodesId) {}
  int ExecuteDialog(TDialog& dialog) override {
    if (dialog.GetTemplate().name != "MergeAllBox") {
      return TAnsweringHost::ExecuteDialog(dialog);
    }
    dialog.CreateModal();
    auto& chosen = dynamic_cast<TListBox&>(*dialog.ChildWithId(TMergeAllDialog::kChosenId));
    chosen.AddString(kHundred);
    chosen.AddString(kHundredFifty);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    return dialog.GetModalResult();
  }
};

class TBenchSessionDialog : public TVELLDialog {
 public:
  TBenchSessionDialog(const TSession& session, TObData& catalogue)
      : TVELLDialog(nullptr, "SessionBox", &session, catalogue) {}
  bool VerifySession() override { return true; }
};

const TDialogTemplate kBenchBox{"BenchListBox",
                                "Bench",
                                {200, 200},
                                kDialogFont,
                                {{101, kListView | kNoColumnHeader | kBorder, "", {4, 4, 190, 190}}}};

class TBenchListBox : public TDialog {
 public:
  TBenchListBox() : TDialog(nullptr, "BenchListBox"), list(this, 101) {}
  TListWindow list;
};

struct TBenchWorld {
  std::string folder;
  TObData catalogue;
  std::unique_ptr<TSession> session;
  std::unique_ptr<TBenchSessionDialog> owner;
};

TBenchWorld* world = nullptr;

QmFormat AllValuesFormat(const char* name, const char* value, const char* label) {
  QmFormat format;
  format.SetName(name);
  format.SetDataType('I');
  format.AddLine(value, label);
  return format;
}

void BM_PlainListAppend(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int code = 0; code < count; ++code) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d", code);
    names.emplace_back(name);
  }
  TBenchListBox box;
  box.Create();
  box.list.InsertColumn(0, {"Grouping", 183});
  bench_timing::TimeIterations(state, count, [&] {
    box.list.DeleteAllItems();
    box.list.AddItems(names);
  });
  state.counters["rows"] = box.list.GetItemCount();
  box.Destroy();
}

void BM_AddAllByCodes(benchmark::State& state) {
  QmFormat base = AllValuesFormat("Codes", "0-31999", "* 00000-31999");
  int rows = 0;
  bench_timing::TimeIterations(state, kCodes, [&] {
    QmFormat format;
    DictUpdateStruct request(format, base);
    request.BaseName = "Sex";
    TEditVariableDialog editor(nullptr, *world->owner, request);
    editor.Create();
    editor.SendMessage(WM_COMMAND, MAKEWPARAM(TEditVariableDialog::kAddAllId, BN_CLICKED));
    rows = dynamic_cast<TListWindow&>(*editor.ChildWithId(TEditVariableDialog::kGroupingsId)).GetItemCount();
    editor.Destroy();
  });
  state.counters["rows"] = rows;
}

void BM_AddAllMerged(benchmark::State& state) {
  int rows = 0;
  bench_timing::TimeIterations(state, kMergedGroupings, [&] {
    QmFormat format;
    QmFormat statements;
    DictUpdateStruct request(format, statements);
    request.Kind = DictUpdateStruct::kMerged;
    TMergeDialog editor(nullptr, *world->owner, request);
    editor.Create();
    editor.SendMessage(WM_COMMAND, MAKEWPARAM(TMergeDialog::kAddAllId, BN_CLICKED));
    rows = dynamic_cast<TListWindow&>(*editor.ChildWithId(TMergeDialog::kMergedGroupingsId)).GetItemCount();
    editor.Destroy();
  });
  state.counters["rows"] = rows;
}

// A grouped variable of the database with one value label per code from 0 to lines - 1.
void AddLabelledVariable(TObDatabase& database, const char* name, const char* base, int lines) {
  UserVarStruct definition;
  definition.name = name;
  definition.baseName = base;
  definition.format.SetName(name);
  for (int code = 0; code < lines; ++code) {
    definition.format.AddLine(std::to_string(code).c_str(), ("Label " + std::to_string(code)).c_str());
  }
  database.AddUserVariable(definition);
}

// The same three groupings, as shares of the all-values line, over codes of the given width.
void MissingValues(benchmark::State& state, const char* all, const char* allLabel,
                   const std::vector<std::pair<const char*, const char*>>& groupings) {
  QmFormat base = AllValuesFormat("Codes", all, allLabel);
  QmFormat format;
  format.SetName("Shares");
  format.SetDataType('I');
  for (const auto& [value, label] : groupings) {
    format.AddLine(value, label);
  }
  DictUpdateStruct request(format, base);
  request.Action = DictUpdateStruct::kModify;
  request.BaseName = "Sex";
  TEditVariableDialog editor(nullptr, *world->owner, request);
  editor.Create();
  std::string missing;
  bench_timing::TimeIterations(state, 1, [&] { missing = editor.GetMissingValues().GetName(); });
  state.SetLabel(missing);
  editor.Destroy();
}

void BM_MissingValues3Digit(benchmark::State& state) {
  MissingValues(state, "0-999", "* 000-999", {{"000-149", "Low"}, {"150-499", "Middle"}, {"500-989", "High"}});
}

void BM_MissingValues8Digit(benchmark::State& state) {
  MissingValues(state, "0-99999999", "* 00000000-99999999",
                {{"00000000-14999999", "Low"}, {"15000000-49999999", "Middle"}, {"50000000-98999999", "High"}});
}

BENCHMARK(BM_PlainListAppend)->Arg(kCodes)->Arg(kMergedGroupings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAllByCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAllMerged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissingValues3Digit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissingValues8Digit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TBenchWorld bench;
  bench.folder = bench_scratch::MakeFolder("variable-editor");
  setenv("HOME", bench.folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (bench.folder + "/config").c_str(), 1);
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  TPreferences().SetDataUser(bench.folder.c_str());
  TBenchModalHost host;
  SetModalHost(&host);
  RegisterSessionTemplates();
  RegisterDictionaryTemplates();
  RegisterDialogTemplate(kBenchBox);
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = bench.folder + "/registry";
  options.cases = 20;
  options.seed = 7;
  std::filesystem::create_directories(options.folder);
  synthetic_registry::WriteRegistryDatabase(options);
  bench.catalogue.AddLocation(options.folder.c_str());
  bench.catalogue.VerifyDataLocations(nullptr, false);
  bench.session = std::make_unique<TSession>(statistic_codes::kCrudeRates);
  bench.owner = std::make_unique<TBenchSessionDialog>(*bench.session, bench.catalogue);
  bench.owner->Database = std::make_unique<TObDatabase>(bench.catalogue);
  if (!bench.owner->Database->Open(*bench.catalogue.GetSectionByID(1, kDatabaseList), 0)) {
    return 1;
  }
  AddLabelledVariable(*bench.owner->Database, kHundred, "Age at Diagnosis", 100);
  AddLabelledVariable(*bench.owner->Database, kHundredFifty, "Year of Diagnosis", 150);
  world = &bench;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world = nullptr;
  bench.owner->Database->Close();
  bench.owner.reset();
  bench.catalogue.Clear();
  SetModalHost(nullptr);
  QmShutdownLibrary();
  std::filesystem::remove_all(bench.folder);
  return 0;
}
