// The MP-SIR Rates page's fill of its list over 50 users' referent-rate tables and the sample table (each table's
// rate file read for the usability check), next to reading the same 51 rate files alone with the table reader
// (OpenCaseListMatrix): the check's own work over the reading is the ratio of the two.
// The page lives in an offscreen session dialog on a small generated registry with the sample referent-rate table;
// the database, the users' folder and a private profile live in a scratch folder under $TMPDIR, removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/database_generator.h"
#include "apps/make_samples/referent_rate_sample.h"
#include "apps/make_samples/sample_sessions.h"
#include "bench/answering_host.h"
#include "bench/bench_size.h"
#include "bench/bench_timing.h"
#include "bench/scratch_folder.h"
#include "client/sessionui/common/session_templates.h"
#include "client/sessionui/mpsir/rate_table_reader.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/shell/table_file.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/startup/qm_library.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/ui_environment.h"

namespace {

const int kUserTables = bench_size::Scaled(50, 2);

struct TBenchWorld {
  std::string folder;
  TObData catalogue;
  std::vector<std::string> rateFiles;
  std::unique_ptr<TSIRDialog> dialog;
};

TBenchWorld* world = nullptr;

void BM_ReadRateFiles(benchmark::State& state) {
  bench_timing::TimeIterations(state, static_cast<int64_t>(world->rateFiles.size()), [] {
    for (const std::string& path : world->rateFiles) {
      TSession session;
      CBFFile file;
      OpenCaseListMatrix(path.c_str(), session, file);
      benchmark::DoNotOptimize(session.GetNumVariables());
    }
  });
}

void BM_RatesPageFill(benchmark::State& state) {
  TSIRRatesPage& page = *world->dialog->GetRatesPage();
  bench_timing::TimeIterations(state, static_cast<int64_t>(world->rateFiles.size()), [&page] { page.FillRateList(); });
  state.counters["rows"] = page.GetRateList().GetItemCount();
}

BENCHMARK(BM_ReadRateFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatesPageFill)->Unit(benchmark::kMillisecond);

// The registry with the sample referent-rate table, offered to MP-SIR sessions; its rate file and a folder of users'
// tables, copies of it.
bool MakeTables(TBenchWorld& bench) {
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = bench.folder + "/registry";
  options.cases = 200;
  options.seed = 7;
  std::filesystem::create_directories(options.folder);
  synthetic_registry::WriteRegistryDatabase(options);
  for (const sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(options.folder)) {
    if (sample.fileName != sample_sessions::kReferentRatesSample) {
      continue;
    }
    const TSession prepared = WriteReferentRateSample(options.folder, sample.session, bench.folder);
    const std::string source = ReferentRateTablePath(options.folder, sample_sessions::kReferentRateTableId);
    bench.rateFiles.push_back(source);
    const std::string users = bench.folder + "/users";
    for (int n = 0; n < kUserTables; ++n) {
      const int32_t id = 50000 + n;
      const std::string table = ReferentRateTablePath(users, id);
      std::filesystem::create_directories(std::filesystem::path(table).parent_path());
      std::filesystem::copy_file(source, table);
      RegisterReferentRateTable(users, ("Rates " + std::to_string(n)).c_str(), id, prepared);
      bench.rateFiles.push_back(table);
    }
    QmIniFile ini((options.folder + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    ini.GetSection("Database 1")->SetString("MPSIR", "true");
    ini.Write(true, kCatalogIniOpenMode);
    bench.catalogue.AddLocation((options.folder + "/").c_str());
    bench.catalogue.AddLocation((users + "/").c_str());
    return bench.catalogue.VerifyDataLocations(nullptr, true);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TBenchWorld bench;
  bench.folder = bench_scratch::MakeFolder("sir-rates");
  setenv("HOME", bench.folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (bench.folder + "/config").c_str(), 1);
  int uiArgc = 1;
  TUiEnvironment environment(uiArgc, argv);
  QmInitializeLibrary();
  TPreferences().SetDataUser(bench.folder.c_str());
  TPreferences().SetDataTemp(bench.folder.c_str());
  bench_ui::TAnsweringHost host;
  SetModalHost(&host);
  RegisterSessionTemplates();
  InstallRateTableReader();
  int status = 1;
  if (MakeTables(bench)) {
    bench.dialog = std::make_unique<TSIRDialog>(nullptr, nullptr, bench.catalogue);
    bench.dialog->Create();
    world = &bench;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    bench.dialog->Database->Close();
    bench.dialog->Destroy();
    bench.dialog.reset();
    status = 0;
  }
  bench.catalogue.Clear();
  SetModalHost(nullptr);
  QmShutdownLibrary();
  std::filesystem::remove_all(bench.folder);
  return status;
}
