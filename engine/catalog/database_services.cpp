#include "engine/catalog/database_services.h"

#include "engine/catalog/headless_database_services.h"

namespace {

struct InstalledServices {
  THeadlessDatabaseUI headlessUI;
  THeadlessRateTableReader headlessReader;
  TDatabaseUI* ui = nullptr;
  TRateTableReader* reader = nullptr;
};

InstalledServices& Installed() {
  static InstalledServices services;
  return services;
}

}  // namespace

TDatabaseUI& GetDatabaseUI() {
  InstalledServices& services = Installed();
  return services.ui != nullptr ? *services.ui : services.headlessUI;
}

void SetDatabaseUI(TDatabaseUI* ui) {
  Installed().ui = ui;
}

TRateTableReader& GetRateTableReader() {
  InstalledServices& services = Installed();
  return services.reader != nullptr ? *services.reader : services.headlessReader;
}

void SetRateTableReader(TRateTableReader* reader) {
  Installed().reader = reader;
}
