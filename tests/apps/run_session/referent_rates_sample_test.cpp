// The sample referent-rate table that make-samples writes into the sample database: read back with the
// case-listing table reader it holds the rate session and one record per cell, its rates agree with its counts and
// populations, the MP-SIR referent rates read from it are count over population, the catalogue of the folder lists
// it, and run-session --referent-rates on the sample session writes the same records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/database_services.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/ratebase_host.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/vell_file.h"
#include "engine/sir/mpsir_rates.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"

namespace {

// The stored table is read into plain vectors and checked for consistency, then compared with what
// MPSIRRates, TObRatebase, the catalogue and the run-session program make of it. ReadTable() does
// the reading, and the tests address its records by position: sex, year, age and site as group
// indexes, then rate, count and population. Because the first four are indexes and not database
// codes, LowCode() translates them where a rate is looked up. The sample database must have been
// written before these tests run.
const std::string kSamples = ORBALUX_SAMPLES;
constexpr int32_t kTableId = 1000;
constexpr const char* kSite = "Primary Site";
// The table's years (the user's regrouping of the years of diagnosis one at a time) and its age groups (the 19 of
// the 2000 US standard population and the unknown age).
constexpr const char* kYears = "Single Years of Diagnosis";
constexpr int32_t kAgeGroups = 20;

// The values of a record stand in the order of fields, so records[r][f] belongs to fields[f].
// Group indexes and statistics are both kept as double, which holds the 16-bit indexes exactly.
struct Table {
  TSession session;
  std::vector<std::string> fields;
  std::string information;
  std::vector<std::vector<double>> records;
};

Table ReadTable(const std::string& path) {
  Table table;
  CBFFile file;
  EXPECT_EQ(ReadCaseListMatrixHeader(path.c_str(), table.session, file), kCaseListOpened) << path;
  table.information = file.GetInformation().GetCString();
  for (int16_t f = 0; f < file.GetNumFields(); ++f)
    table.fields.push_back(file.FieldGetInfo(f).GetName().GetCString());
  // Records are numbered from 1, fields from 0.
  for (int32_t r = 1; r <= file.GetNumRecords(); ++r) {
    file.GotoRecord(r);
    const QmFileRecord& record = *file.GetCurrentRecord();
    std::vector<double> values;
    for (uint16_t f = 0; f < table.fields.size(); ++f) {
      // The last three fields are statistics, the ones before them group indexes. With seven
      // fields, f = 3 gives 6 < 7 and is read as an unsigned short, while f = 4 gives 7 and is
      // read as a number. Adding to f instead of subtracting from the size avoids an unsigned wrap
      // when there are fewer than three fields.
      values.push_back(f + 3u < table.fields.size() ? record.GetUnsignedShort(f) : record.GetNumber(f));
    }
    table.records.push_back(values);
  }
  return table;
}

// The lowest code of a variable's grouping.
int32_t LowCode(const TSessionVar& variable, int32_t group) {
  // The grouping's value text is parsed as an integer format line and only its first range is
  // looked at, so "5-9" gives 5. The ranges of a grouping must therefore begin with the lowest.
  const QmFormatLine line(variable.GetFormat(group)->GetValue(), "", 'I');
  int32_t low = 0;
  line.GetRange(0).GetLow(&low, 'I');
  return low;
}

// Reads the table as the result windows do.
class ContainerReader : public TRateTableReader {
 public:
  bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override {
    return ReadCaseListMatrixHeader(fileName, session, file) == kCaseListOpened;
  }
};

// A database whose format of the event variable lists exactly the table's groupings, and which has no keys.
class TableFormatHost : public TRatebaseHost {
 public:
  explicit TableFormatHost(const TSessionVar& variable) : format_(std::make_shared<QmFormat>()) {
    format_->SetName(variable.GetBaseName());
    format_->SetDataType('I');
    for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
      // The value comes first here and the label second, the reverse of TSessionVar::AddFormat.
      format_->AddLine(variable.GetFormat(g)->GetValue(), variable.GetFormat(g)->GetLabel());
    }
  }
  // The name asked for is ignored: every request gets the one format. Ownership is shared, so a
  // caller may keep it longer than the host.
  std::shared_ptr<QmFormat> GetFormat(const char*) override { return format_; }
  QmString GetDatabaseKey(const char*, bool) override { return QmString(); }

 private:
  std::shared_ptr<QmFormat> format_;
};

// The library is started for the whole program (sample_runs_test.cpp).
class ReferentRatesSampleTest : public ::testing::Test {
 protected:
  const std::string path_ = ReferentRateTablePath(kSamples + "/database", kTableId);
};

TEST_F(ReferentRatesSampleTest, TheTableHoldsTheRateSessionAndOneRecordPerCell) {
  const Table table = ReadTable(path_);
  EXPECT_EQ(table.session.GetVariable(kSite)->GetType(), TSessionVar::kMpSirEventBase);
  EXPECT_STREQ(table.session.GetSpecialString(special_strings::kMpSirEventBaseVar), "Primary Site_");
  ASSERT_EQ(table.fields, (std::vector<std::string>{"Sex", kYears, "Age at Diagnosis", kSite, "Stat/Rate", "Stat/Count",
                                                    "Stat/Population"}));
  EXPECT_NE(table.information.find("<|Rates are per 100,000"), std::string::npos) << table.information;
  const int32_t sites = table.session.GetVariable(kSite)->GetNumFormats();
  // Two sexes, 30 years and 20 age groups make 1200 records for each site, so cells without cases
  // need their record too.
  ASSERT_EQ(table.records.size(), static_cast<size_t>(2 * 30 * kAgeGroups * sites));
  double cases = 0;
  for (const auto& record : table.records) {
    const double count = record[5];
    const double population = record[6];
    ASSERT_GE(count, 0);
    ASSERT_EQ(count, std::floor(count));
    cases += count;
    const double rate = population > 0 ? 100000.0 * count / population : 0.0;
    // The fixed part of the tolerance allows for a rate rounded to three decimals, the relative
    // part for floating-point error in large rates. One case in 30,000 people gives 3.33333; a
    // stored 3.333 is off by about 0.00033 and passes. A cell without population must have the
    // rate 0.
    EXPECT_NEAR(record[4], rate, 0.0005 + 1e-9 * rate) << count << " / " << population;
  }
  // A table of zeros would pass all the checks in the loop, so the total must show real cases.
  EXPECT_GT(cases, 1000);
}

// Builds a small MP-SIR session around a copy of the table's own site variable, selects lung as
// the only event, and looks up each lung cell of the table through MPSIRRates.
TEST_F(ReferentRatesSampleTest, MPSIRRatesAreCountOverPopulation) {
  const Table table = ReadTable(path_);
  const TSessionVar& site = *table.session.GetVariable(kSite);
  TSession mpsir(statistic_codes::kMpSir);
  mpsir.SetSpecialString(special_strings::kMpSirEventVar, kSite);
  mpsir.AddFile(TVellFile::kRate, path_.c_str());
  TSessionVar event(site);
  event.SetType(TSessionVar::kMpSirEvent);
  event.SetDimension(TSessionVar::kNotApplicable);
  int32_t lung = -1;
  for (int32_t g = 0; g < site.GetNumFormats(); ++g) {
    if (std::string(site.GetFormat(g)->GetLabel()) == "Lung and Bronchus")
      lung = g;
  }
  ASSERT_GE(lung, 0);
  QmSet selected(site.GetNumFormats() + 1);
  // Groups count from 0 but members of the set from 1, hence the shift here and the extra place in
  // the set's size: group 4 is selected as member 5.
  selected.SelectRecord(lung + 1, true);
  event.SetEvents(&selected);
  mpsir.AddVariable(event);
  // The pointer lets the object be constructed inside the try block and used after it. FAIL()
  // leaves the test, so the dereference below is reached only with an object made.
  std::unique_ptr<MPSIRRates> made;
  try {
    made = std::make_unique<MPSIRRates>(mpsir);
  } catch (const QmException& e) {
    FAIL() << e.GetErrorMessage() << "\n" << e.GetCallpath();
  }
  MPSIRRates& rates = *made;
  // The rate variables by their base names, the event variable last; each is the table field of that base.
  ASSERT_EQ(rates.GetTableVarNames(),
            (std::vector<std::string>{"Age at Diagnosis", "Sex", "Year of Diagnosis", kSite}));
  // For each rate variable in the order asserted above, the position of its field in a table
  // record: age is field 2, sex field 0 and year field 1. The event variable is handled apart.
  const std::vector<size_t> fieldOf = {2, 0, 1};
  int32_t compared = 0;
  for (const auto& record : table.records) {
    if (record[3] != lung)
      continue;
    std::vector<int32_t> values;
    for (const size_t field : fieldOf) {
      const TSessionVar& variable = *table.session.GetVariable(table.fields[field].c_str());
      EXPECT_EQ(variable.GetBaseName(), rates.GetTableVarNames()[values.size()]);
      // The record holds the index of a group, while the lookup is given a code, so the index is
      // translated through the variable's grouping.
      values.push_back(LowCode(variable, static_cast<int32_t>(record[field])));
    }
    // Fills the fourth place, that of the event variable, which closes the list of names.
    values.push_back(0);
    double rate = 0;
    uint8_t zero = 0;
    rates.GetRate(values.data(), rate, zero);
    // The expected value is a plain proportion without the factor of 100,000 in the stored rate: 3
    // cases in 40,000 people are 0.000075 here and 7.5 in the table.
    EXPECT_DOUBLE_EQ(rate, record[6] > 0 ? record[5] / record[6] : 0.0);
    ++compared;
  }
  // One lookup for each sex, year and age group, 1200 in all; a loop that skipped records would
  // otherwise pass unnoticed.
  EXPECT_EQ(compared, 2 * 30 * kAgeGroups);
}

TEST_F(ReferentRatesSampleTest, TheTableOpensAsTheReferentRateBaseOfAnMPSIRSession) {
  const Table table = ReadTable(path_);
  const TSessionVar& site = *table.session.GetVariable(kSite);
  ContainerReader reader;
  // The reader is set through a free function and not handed to TObRatebase, so it has to be in
  // place before the base is constructed.
  SetRateTableReader(&reader);
  const io_test::TempDir folder;
  TableFormatHost host(site);
  try {
    const TObRatebase base(host, path_.c_str(), folder.Path("RefRate.1000.fmt").c_str(), kTableId);
    EXPECT_EQ(base.GetTableID(), kTableId);
    EXPECT_EQ(base.GetEventVarName(), kSite);
    EXPECT_EQ(base.GetEventBaseName(), site.GetBaseName());
    EXPECT_EQ(base.GetBaseGroupingCount(), site.GetNumFormats()) << "the kept copy of special string 47";
    EXPECT_EQ(base.GetValueLineCount(), 0);
    ASSERT_EQ(base.GetNumFields(), 1);
    EXPECT_EQ(base.GetFieldByNumber(0).GetName(), kSite);
  } catch (const QmException& e) {
    ADD_FAILURE() << e.GetErrorMessage() << "\n" << e.GetCallpath();
  }
  SetRateTableReader(nullptr);
}

TEST_F(ReferentRatesSampleTest, TheCatalogueListsTheTable) {
  TObData catalogue;
  catalogue.AddLocation((kSamples + "/database").c_str());
  catalogue.GetLocation(0)->Rescan(nullptr);
  std::vector<int32_t> ids;
  for (int16_t i = 0; i < catalogue.GetNumEntries(kReferentRateList); ++i) {
    ids.push_back(catalogue.GetEntryID(i, kReferentRateList));
  }
  // Comparing the whole list also catches a second table or the same one listed twice.
  EXPECT_EQ(ids, (std::vector<int32_t>{kTableId}));
}

TEST_F(ReferentRatesSampleTest, RunSessionWritesTheSameRecords) {
  const io_test::TempDir folder;
  const std::string written = folder.Path("rates/referent.rrb");
  const run_session_test::ProgramRun run = run_session_test::RunProgram(
      RUN_SESSION_PROGRAM, {kSamples + "/referent-rates.vi", "--referent-rates", written}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  // The records must match exactly, value by value and in the same order. The session and
  // information text of the two tables are not compared.
  EXPECT_EQ(ReadTable(written).records, ReadTable(path_).records);
}

}  // namespace
