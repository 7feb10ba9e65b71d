// Every writer of the engine that replaces a file whole, with each of its write calls failing in turn (the injected
// failures of tests/support/write_faults.h): the session record and text, the matrix file, the case-listing table,
// the export's data, dictionary and SAS program (together and the program alone), the referent-rate table in its
// new folder, the encoded header and the preferences. After any failure each target holds its old bytes or its new
// ones, never a part, and nothing else is left beside it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/calc/case_list_writer.h"
#include "engine/catalog/encoded_header.h"
#include "engine/export/export_mpsir_rates.h"
#include "engine/export/sas_program.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/startup/qm_library.h"
#include "tests/engine/export/export_test_support.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/write_faults.h"

namespace {

using export_test::BuildMatrix;
using export_test::Variable;
using write_faults::ExpectWholeAfterEveryFailure;
using write_faults::Target;

constexpr const char* kOld = "the file before\n";

class ReplacedFilesTest : public export_test::ExportFixture {
 protected:
  ReplacedFilesTest() {
    QmInitializeLibrary();
    session_.AddTitleLine("Rates by sex, age and site");
    session_.AddVariable(Variable("Sex", TSessionVar::kPage, 0, {"Male", "Female"}));
    session_.AddVariable(Variable("Age", TSessionVar::kRow, 0, {"0-49", "50+"}));
    session_.AddVariable(Variable("Site", TSessionVar::kColumn, 0, {"Lung", "Colon"}));
  }
  ~ReplacedFilesTest() override { QmShutdownLibrary(); }

  // A new matrix of the session, statistics given, each cell a number of its own.
  std::unique_ptr<VellMatrix3> Matrix(const std::vector<export_test::Statistic>& statistics) const {
    auto matrix = std::make_unique<VellMatrix3>();
    BuildMatrix(*matrix, session_, statistics,
                [](int32_t page, int32_t row, int32_t column) { return 100.0 * page + 10.0 * row + column + 1; });
    return matrix;
  }

  void Expect(const char* name, const std::vector<Target>& targets, const write_faults::Writer& writer) {
    ExpectWholeAfterEveryFailure(name, dir_.Path(), targets, writer);
  }
};

TEST_F(ReplacedFilesTest, SessionFiles) {
  Expect("session record", {{Path("rates.vi"), true, kOld}},
         [&] { return session_.WriteFile(Path("rates.vi").c_str()); });
  Expect("session text", {{Path("rates.vi.txt"), true, kOld}},
         [&] { return session_.ExportAsText(Path("rates.vi.txt").c_str()); });
}

TEST_F(ReplacedFilesTest, MatrixFile) {
  Expect("matrix file", {{Path("rates.vim"), true, kOld}}, [&] {
    Matrix(export_test::RateStatistics())->WriteFile(Path("rates.vim").c_str(), nullptr, nullptr, 0);
    return true;
  });
}

TEST_F(ReplacedFilesTest, CaseListingTable) {
  TSession listing(statistic_codes::kCaseListing);
  listing.SetDatabase("Registry");
  const std::string source = record_test::WriteCaseListFile(dir_.Path(), "cases", &listing);
  Expect("case-listing table", {{Path("saved.vlm"), true, kOld}}, [&] {
    TSession session;
    CBFFile file;
    EXPECT_EQ(ReadCaseListMatrixHeader(source.c_str(), session, file), kCaseListOpened);
    TCaseListWriter writer(Path("saved.vlm").c_str());
    writer.Write(file, session, QmDefaultProgress);
    writer.Commit();
    return true;
  });
}

TEST_F(ReplacedFilesTest, ExportAndItsSasProgram) {
  const auto matrix = Matrix(export_test::RateStatistics());
  Expect("export with its SAS program",
         {{Path("data.txt"), true, kOld}, {Path("data.dic"), true, kOld}, {Path("data.sas"), true, kOld}}, [&] {
           return ExportMatrix(progress_, *matrix, settings_, session_, Path("data.txt").c_str(),
                               Path("data.dic").c_str(), Path("data.sas").c_str(), "result.vim", true, nullptr);
         });
  Expect("SAS program", {{Path("alone.sas"), true, kOld}},
         [&] { return ExportSASData(Path("alone.sas").c_str(), Path("data.dic").c_str(), session_); });
}

TEST_F(ReplacedFilesTest, ReferentRateTable) {
  session_.SetParameter(rate_parameters::kMpSirReferentRates, 1);
  session_.SetSpecialString(special_strings::kMpSirEventVar, "Site~1~2");
  const auto matrix = Matrix({{"Rate", 0x40, 1}, {"Count", 0x200}, {"Pop", 0x400}});
  Expect("referent-rate table", {{Path("rates/referent.vlm"), false, ""}}, [&] {
    return ExportMPSIRRates(
        progress_, [](const char*, const char*) {}, *matrix, session_, Path("rates/referent.vlm").c_str());
  });
}

TEST_F(ReplacedFilesTest, EncodedHeaderAndPreferences) {
  QmIniFile document;
  document.GetSection("FileInfo")->SetString("Title", "Cases");
  Expect("encoded header", {{Path("cases.qds"), true, kOld}}, [&] {
    WriteEncodedHeader(document, Path("cases.qds").c_str());
    return true;
  });
  ASSERT_TRUE(TPreferences().SetDataUser(Path("user").c_str()));
  const std::string store = io_test::ReadAll(StoreFile());
  Expect("preferences", {{StoreFile(), true, store}},
         [&] { return TPreferences().SetDataUser(Path("other").c_str()); });
}

}  // namespace
