/*
 * Turns a stored rate session into a referent-rate table inside a database folder. The session
 * becomes its run copy while the database is open, is calculated into a temporary file, and the
 * matrix read back from that file is exported to the table's path. The database.ini entry comes
 * last, and a later call looks for it to decide whether the table has to be made at all.
 */
#include "apps/make_samples/referent_rate_sample.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "apps/make_samples/sample_sessions.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/export/export_mpsir_rates.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/prerun/pre_run_checks.h"
#include "engine/prerun/run_copy.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClassName = "ReferentRateSample";
constexpr const char* kTableName = "Synthetic Registry Crude Rates by Sex, Year, Age and Primary Site";

bool IsRegistered(const std::string& databaseFolder) {
  const std::string path = databaseFolder + "/" + kDatabaseIniName;
  if (!std::filesystem::exists(path))
    return false;
  QmIniFile ini(path.c_str(), true, false, kCatalogIniOpenMode);
  const std::string id = std::to_string(sample_sessions::kReferentRateTableId);
  for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
    const std::string name = ini.GetSectionName(i);
    // IDs are compared as text; a section without an ID yields an empty string, which never equals
    // a number's digits.
    if (name.starts_with("[ReferentRateTable") && id == ini.GetSection(i)->GetString("ID", ""))
      return true;
  }
  return false;
}

}  // namespace

TSession WriteReferentRateSample(const std::string& databaseFolder, const TSession& sample,
                                 const std::string& workFolder) try {
  TSession session = sample;
  TUnwatchedAnswers answers;
  OpenDataFolderDatabase(session, databaseFolder.c_str(), [&session, &answers](TObDatabase& database) {
    MakeRunCopyOrRaise(session, database, answers, TRunPlace::kHere, TSessionForm::kStoredByPages);
  });
  // Tested only after the run copy is made, because the caller needs the prepared session even
  // when the table exists already.
  if (IsRegistered(databaseFolder))
    return session;
  const std::string output = workFolder + "/referent-rates.tmp";
  const std::unique_ptr<TCalc> calculation = CreateSessionCalc(session, nullptr);
  if (calculation->Calculate(output.c_str()) != TCalc::kNoError) {
    QmException::ThrowFormatted("The referent-rates sample could not be computed: %s", kClassName,
                                calculation->GetProgress().GetRecord().text);
  }
  VellMatrix3 matrix;
  matrix.SetTempFile(output.c_str());
  {
    // The inner block destroys the stream before the export begins.
    QmIO stream(output.c_str(), QM_IO_READ);
    matrix.Read(stream);
  }
  const std::string table = ReferentRateTablePath(databaseFolder, sample_sessions::kReferentRateTableId);
  std::string refusal;
  // Keeps the last text the export reports, so that the exception below can give the reason; the
  // second argument is dropped.
  const auto message = [&refusal](const char* text, const char*) { refusal = text; };
  if (!ExportMPSIRRates(QmDefaultProgress, message, matrix, session, table.c_str())) {
    QmException::ThrowFormatted("The referent-rate table was not written: %s", kClassName, refusal.c_str());
  }
  // Reached only after a successful export, so a failed one leaves no entry and the next call
  // tries again.
  RegisterReferentRateTable(databaseFolder, kTableName, sample_sessions::kReferentRateTableId, session);
  return session;
}
QM_TRAIL("WriteReferentRateSample()", kClassName)
