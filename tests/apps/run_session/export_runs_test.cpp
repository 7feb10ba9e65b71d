// run-session --export end to end: the four samples and a saved matrix with hidden rows and columns exported under a
// table of settings (each delimiter, quotes on and off, the three variable formats, LF and CR LF, names on and off,
// gzip, column variables), each read back by read_export.py (Python's csv, configparser and gzip) against the
// result's cells and what the result window shows; a compressed export holds the plain one and passes "gzip -t".
// Prevalence exports (the sample, and the sample with the cohorts' detailed survival pages) are also read by R's
// read.table, one table per page kind; survival exports by read_export.R, which compares R's reading with Python's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/calc/case_list_columns.h"
#include "engine/calc/case_list_header.h"
#include "engine/export/export_statistics.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_io.h"
#include "tests/apps/run_session/label_texts.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/apps/run_session/sample_session.h"
#include "tests/support/io_test_support.h"
#include "tests/support/scoped_environment.h"

namespace {

using run_session_test::Joined;
using run_session_test::ProgramRun;
using run_session_test::RunProgram;

// Sample names are appended after a "/", as in kSamples + "/crude-rates.vi".
const std::string kSamples = ORBALUX_SAMPLES;

// Asks the shell whether it can find python3 and throws the output away, so the exit status alone
// answers: 0 means it was found. Without it the test is skipped, not failed.
bool HavePython() {
  return std::system("command -v python3 >/dev/null 2>&1") == 0;
}

// What the result window shows of a matrix, as read_export.py reads it.
std::string ShownMatrix(VellMatrix3& matrix) {
  // The text is one record per line with tabs between the fields, and the first word names the
  // kind of record: matrix, levels, page or cell.
  std::string lines = "matrix\t" + std::to_string(matrix.GetFlags()) + "\n";
  // The level names are written once, from page 0, so the matrix must have at least one page.
  const VellMatrix2& first = *matrix.GetPage(0);
  lines += "levels\t" + Joined(*first.GetRowLevels()) + "\t" + Joined(*first.GetColLevels()) + "\t" +
           Joined(*matrix.GetPageLabel()) + "\n";
  // One buffer serves all cells: GetElement gets its size, and the text is copied into lines
  // before the next cell is read.
  char text[256];
  for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
    const VellMatrix2& cells = *matrix.GetPage(page);
    lines += "page\t" + std::to_string(page) + "\t" + Joined(*cells.GetNameLabel(), true) + "\t" +
             std::to_string(cells.GetFlags()) + "\n";
    for (int32_t row = 0; row < cells.GetNumRowLabels(); ++row) {
      for (int32_t column = 0; column < cells.GetNumColLabels(); ++column) {
        const QmMatrixLabel& heading = *cells.GetColLabel(column);
        cells.GetElement(text, sizeof text, row, column);
        // After the page, row and column, counted from 0, come the hidden marks of the row and the
        // column, the type of the column's heading, the cell's text and both labels. Hidden cells
        // are written too, marked and not left out: a cell in hidden row 1 and visible column 2 of
        // page 0 starts "cell 0 1 2 1 0", with tabs for the blanks.
        lines += "cell\t" + std::to_string(page) + "\t" + std::to_string(row) + "\t" + std::to_string(column) + "\t" +
                 (IsHiddenHeading(*cells.GetRowLabel(row)) ? "1" : "0") + "\t" +
                 (IsHiddenHeading(heading) ? "1" : "0") + "\t" + std::to_string(heading.GetType()) + "\t" + text +
                 "\t" + Joined(*cells.GetRowLabel(row), true) + "\t" + Joined(heading, true) + "\n";
      }
    }
  }
  return lines;
}

// What the table window shows of the first records of a case listing (read_export.py checks every record's count
// and these records' fields).
constexpr int32_t kShownRecords = 1000;

// Writes the names of the shown fields, then which of them show labels, then one line per field of
// the first records. Reading moves the table's current record, so a caller can't count on its
// position afterwards.
std::string ShownListing(CBFFile& table, const TSession& session) {
  const TCaseListColumns columns = GetCaseListColumns(table, session);
  std::string lines = "listing\t";
  for (size_t i = 0; i < columns.fields.size(); ++i) {
    lines += (i == 0 ? "" : "|") + std::string(table.FieldGetInfo(columns.fields[i]).GetName().GetCString());
  }
  lines += "\nlabelled\t";
  for (size_t i = 0; i < columns.fields.size(); ++i) {
    // columns.fields holds field numbers in the order shown, while columns.variables is indexed by
    // field number. Using i for the second would pick another field's variable wherever the two
    // orders differ.
    const TCaseListVar& variable = columns.variables[static_cast<size_t>(columns.fields[i])];
    // A field counts as labelled if it has labels and is not shown unformatted. Three fields of
    // which the second lacks labels give "1|0|1".
    lines +=
        std::string(i == 0 ? "" : "|") + (variable.GetNumLabels() > 0 && !variable.IsShownUnformatted() ? "1" : "0");
  }
  lines += "\n";
  QmString text;
  // The table counts records from 1 and the written lines count them from 0, so record 1 becomes
  // "field 0". A table of 2500 records stops after 1000, and an empty one writes no field lines.
  for (int32_t r = 1; r <= std::min(table.GetNumRecords(), kShownRecords); ++r) {
    table.GotoRecord(r);
    for (size_t i = 0; i < columns.fields.size(); ++i) {
      const TCaseListVar& variable = columns.variables[static_cast<size_t>(columns.fields[i])];
      lines += "field\t" + std::to_string(r - 1) + "\t" + std::to_string(i) + "\t" +
               variable.GetValueText(*table.GetCurrentRecord(), text) + "\n";
    }
  }
  return lines;
}

struct ExportRun {
  // Becomes the last part of the test's name, so it must be unique in the table and hold letters,
  // digits and underscores alone, as GoogleTest requires.
  const char* name;
  // A sample session, or "hidden" for the saved matrix with hidden rows and columns.
  const char* session;
  // The name of the data file in the test's folder. The dictionary is looked for beside it with
  // the ending replaced, freq.csv with freq.dic, and an ending of ".GZ" in capitals turns on the
  // gzip checks.
  const char* data;
  // Settings as "Key=value", handed to run-session one by one; an empty list passes none.
  std::vector<std::string> options;
};

// Besides "hidden", the session may be "detailed" or "frequencies", which the test builds from a
// sample first. A further word needs its own branch in the test, or it is taken for the name of a
// sample file.
const ExportRun kRuns[] = {
    {"FrequencyDefaults", "frequency.vf", "freq.txt", {}},
    {"FrequencyQuotedLabelsCommaUnix",
     "frequency.vf",
     "freq.csv",
     {"ExpDelimiter=2", "ExpUseQuotes=1", "ExpVariableFormat=1", "ExpFieldNames=1", "ExpUnixFile=1"}},
    {"FrequencyGZipLabelsSemicolon",
     "frequency.vf",
     "RESULT.GZ",
     {"ExpDelimiter=3", "ExpVariableFormat=2", "ExpFieldNames=1", "ExpMissing=1"}},
    {"CrudeRatesSpacePeriodPlainNumbers",
     "crude-rates.vi",
     "rates.txt",
     {"ExpDelimiter=1", "ExpMissing=1", "ExpRemoveFlags=1", "ExpRemoveSeparators=1", "ExpFieldNames=1"}},
    {"CrudeRatesColumnVariables",
     "crude-rates.vi",
     "columns.txt",
     {"ExpColumnVars=1", "ExpFieldNames=1", "ExpVariableFormat=2", "ExpDelimiter=2", "ExpUseQuotes=1"}},
    {"TrendsLabelsTab", "age-adjusted-trends.vi", "trends.txt", {"ExpVariableFormat=2", "ExpFieldNames=1"}},
    {"CaseListingNames", "case-listing.vl", "cases.txt", {"ExpFieldNames=1"}},
    {"CaseListingQuotedComma",
     "case-listing.vl",
     "cases.csv",
     {"ExpDelimiter=2", "ExpUseQuotes=1", "ExpVariableFormat=1", "ExpUnixFile=1", "ExpRemoveSeparators=1"}},
    {"HiddenRowsAndColumns", "hidden", "hidden.txt", {"ExpFieldNames=1", "ExpUnixFile=1"}},
    {"SurvivalPeriodNames", "survival-period.vs", "period.txt", {"ExpFieldNames=1"}},
    {"SurvivalPeriodQuotedLabelsComma",
     "survival-period.vs",
     "period.csv",
     {"ExpDelimiter=2", "ExpUseQuotes=1", "ExpVariableFormat=1", "ExpFieldNames=1", "ExpUnixFile=1"}},
    {"SurvivalRelativeLabelsSemicolon",
     "survival-relative.vs",
     "relative.txt",
     {"ExpDelimiter=3", "ExpVariableFormat=2", "ExpFieldNames=1", "ExpMissing=1"}},
    {"SurvivalRelativeNumericNoNames", "survival-relative.vs", "relative.dat", {"ExpRemoveFlags=1"}},
    {"PrevalenceNamesRemovedSeparators",
     "prevalence.vp",
     "prev.txt",
     {"ExpFieldNames=1", "ExpRemoveSeparators=1", "ExpMissing=1"}},
    {"PrevalenceDetailedQuotedLabelsComma",
     "detailed",
     "prev.csv",
     {"ExpFieldNames=1", "ExpDelimiter=2", "ExpUseQuotes=1", "ExpVariableFormat=1", "ExpUnixFile=1"}},
    {"PrevalenceDetailedGZipLabelsTab", "detailed", "PREV.GZ", {"ExpVariableFormat=2", "ExpRemoveFlags=1"}},
    {"MPSIRNames", "mpsir.vm", "mpsir.txt", {"ExpFieldNames=1"}},
    {"MPSIRFrequencyQuotedLabelsComma",
     "frequencies",
     "mpsir.csv",
     {"ExpFieldNames=1", "ExpDelimiter=2", "ExpUseQuotes=1", "ExpVariableFormat=1", "ExpUnixFile=1"}},
};

// The builders below each write a changed session or matrix into the test's folder and return its
// path, which Export then runs. No sample is changed in place.
class ExportRunTest : public ::testing::TestWithParam<ExportRun> {
 protected:
  // Programs look for a user's settings under XDG_CONFIG_HOME, so pointing it into the test's
  // folder keeps the preferences of whoever runs the test out of the export.
  ExportRunTest() : config_("XDG_CONFIG_HOME", folder_.Path("config").c_str()) {}

  // The saved matrix of crude-rates.vi with its second row, its standard errors and its populations hidden, and
  // the footnote symbols hidden as the options dialog hides them.
  std::string HiddenMatrix() {
    const std::string base = folder_.Path("base.vim");
    const ProgramRun run =
        RunProgram(RUN_SESSION_PROGRAM, {kSamples + "/crude-rates.vi", "--out", base}, folder_.Path());
    // EXPECT and not ASSERT here and in the other helpers: ASSERT returns without a value, which
    // does not compile in a function that returns a string.
    EXPECT_EQ(run.status, 0) << run.errors;
    TSession session;
    VellMatrix3 matrix;
    ReadMatrixFile(base.c_str(), session, matrix);
    VellMatrix2& page = *matrix.GetPage(0);
    // Index 1 is the second row. The flag is added with OR so that the label's other flags stay as
    // the run set them.
    page.GetRowLabel(1)->SetFlags(page.GetRowLabel(1)->GetFlags() | kHiddenHeading);
    for (int32_t column = 0; column < page.GetNumColLabels(); ++column) {
      QmMatrixLabel& label = *page.GetColLabel(column);
      // Either bit is enough: flags of 0x400 leave 0x400 and the column is hidden, flags of 0x100
      // leave 0 and it stays visible.
      if ((label.GetFlags() & (0x80 | 0x400)) != 0) {
        label.SetFlags(label.GetFlags() | kHiddenHeading);
      }
    }
    matrix.SetFlags(static_cast<uint16_t>(matrix.GetFlags() | 0x1000));
    const std::string hidden = folder_.Path("hidden.vim");
    WriteNewMatrixFile(hidden.c_str(), matrix, session);
    return hidden;
  }

  // The prevalence sample with the detailed survival pages of its cohorts.
  std::string PrevalenceWithDetailedPages() {
    TSession session;
    {
      QmIO stream((kSamples + "/prevalence.vp").c_str(), QM_IO_READ);
      session.Read(stream);
    }
    session.SetParameter(prevalence_parameters::kDetailedSurvival, 1);
    const std::string file = folder_.Path("detailed.vp");
    // A failed write is reported here, where its cause is plain, and not just as a failed run
    // later.
    EXPECT_TRUE(session.WriteFile(file.c_str()));
    return file;
  }

  // The MP-SIR sample as a frequency table: each person's first event by event number (rows, with a Total row) and
  // sex (columns), row percents.
  std::string MPSIRFrequencies() {
    TSession session = run_session_test::ReadSample("mpsir.vm");
    session.SetParameter(mpsir_parameters::kOutputTableType, 2);
    session.SetParameter(mpsir_parameters::kIndexOnlyForFrequency, 0);
    session.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
    session.SetParameter(mpsir_parameters::kPercentagesDimension, 1);
    session.SetSpecialString(special_strings::kMpSirFrequencyEventVar, "1");
    // The sample must hold these three names and "Sex", as the pointers are used without a check.
    for (const char* name : {"Attained Calendar Year", "Attained Age", "Latency"}) {
      session.GetVariable(name)->SetDimension(TSessionVar::kNotApplicable);
    }
    session.GetVariable("Sex")->SetDimension(TSessionVar::kAltColumn);
    TSessionVar number("Event Number", TSessionVar::kAltRow, 255, TSessionVar::kNotSpecial);
    number.SetName("Event Number");
    number.SetOrigin(TSessionVar::kCalculated);
    // The one grouping is value 1, so later event numbers have no grouping of their own.
    number.AddFormat("Event 1", "1", nullptr);
    session.AddVariable(number);
    const std::string file = folder_.Path("frequencies.vm");
    EXPECT_TRUE(session.WriteFile(file.c_str()));
    return file;
  }

  // Runs the export; the data file's path.
  std::string Export(const std::string& session, const std::string& data, const std::vector<std::string>& options) {
    // The result, cells.tsv and program.sas have fixed names, so a second export in the same test
    // replaces those of the first; the data file keeps its own name.
    std::vector<std::string> arguments = {session,
                                          "--out",
                                          folder_.Path("result"),
                                          "--cells",
                                          folder_.Path("cells.tsv"),
                                          "--export",
                                          folder_.Path(data),
                                          "--sas",
                                          folder_.Path("program.sas")};
    // Two options become "--export-option ExpDelimiter=2 --export-option ExpUnixFile=1".
    for (const std::string& option : options) {
      arguments.insert(arguments.end(), {"--export-option", option});
    }
    const ProgramRun run = RunProgram(RUN_SESSION_PROGRAM, arguments, folder_.Path());
    EXPECT_EQ(run.status, 0) << run.errors;
    return folder_.Path(data);
  }

  // Must stay declared before config_, whose initializer asks it for a path: members are built in
  // the order of their declaration.
  io_test::TempDir folder_;
  test_support::ScopedEnvironment config_;
};

// Builds or picks the session, exports it, and writes what the windows show of the saved result to
// shown.tsv. The scripts then compare the export with that and with cells.tsv. Checks that need no
// interpreter come first, so they run even where Python is missing.
TEST_P(ExportRunTest, TheExportReadsBackAsTheResult) {
  const ExportRun& c = GetParam();
  const std::string kind = c.session;
  const std::string session = kind == "hidden"        ? HiddenMatrix()
                              : kind == "detailed"    ? PrevalenceWithDetailedPages()
                              : kind == "frequencies" ? MPSIRFrequencies()
                                                      : kSamples + "/" + c.session;
  const std::string data = Export(session, c.data, c.options);
  // Cuts at the last dot of the whole path, so the data name needs an ending: RESULT.GZ gives
  // RESULT.dic.
  const std::string dictionary = data.substr(0, data.rfind('.')) + ".dic";
  ASSERT_TRUE(std::filesystem::exists(dictionary));
  EXPECT_NE(io_test::ReadAll(folder_.Path("program.sas")).find("filename in1"), std::string::npos);

  // Filled by whichever branch reads the result; its session type later decides which R script
  // runs.
  TSession read;
  std::string shown;
  const std::string result = folder_.Path("result");
  // A case listing's result is a table of records and not a matrix, so it is opened and shown in
  // another way.
  if (std::string(c.session).ends_with(".vl")) {
    CBFFile table;
    ASSERT_EQ(ReadCaseListMatrixHeader(result.c_str(), read, table), kCaseListOpened);
    shown = ShownListing(table, read);
    table.Close();
  } else {
    VellMatrix3 matrix;
    ASSERT_TRUE(ReadMatrixFile(result.c_str(), read, matrix));
    shown = ShownMatrix(matrix);
  }
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(folder_.Path("shown.tsv")) << shown;

  if (std::string(c.data).ends_with(".GZ")) {
    // 1F 8B are the two bytes a gzip file starts with.
    EXPECT_EQ(io_test::ReadAll(data).substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(RunProgram("gzip", {"-t", data}, folder_.Path()).status, 0);
    // The same session and options under a name without ".GZ" give the plain export, which must
    // equal the expanded one byte for byte.
    const std::string expanded = Export(session, "plain.txt", c.options);
    EXPECT_EQ(RunProgram("gzip", {"-dc", data}, folder_.Path()).output, io_test::ReadAll(expanded));
  }
  // The skip leaves the test at once, so the R checks are passed over too; the survival one needs
  // the records file handed to Python.
  if (!HavePython()) {
    GTEST_SKIP() << "python3 is not installed: the export is not read back";
  }
  const std::string records = folder_.Path("records.txt");
  const ProgramRun check = RunProgram(
      "python3", {READ_EXPORT_SCRIPT, dictionary, data, folder_.Path("cells.tsv"), folder_.Path("shown.tsv"), records},
      folder_.Path());
  EXPECT_EQ(check.status, 0) << check.output << check.errors;
  if (read.GetSessionType() == TSession::kPrevalence) {
    // Without R a prevalence export is reported as skipped although Python has read it, while a
    // survival export below just goes without the R check.
    if (std::system("command -v Rscript >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "Rscript is not installed: the export is not read by R";
    }
    const ProgramRun r = RunProgram("Rscript", {READ_PREVALENCE_EXPORT_SCRIPT, dictionary, data}, folder_.Path());
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
  }
  // R reads the survival exports as Python did.
  if (read.GetSessionType() == TSession::kSurvival && std::system("command -v Rscript >/dev/null 2>&1") == 0) {
    const ProgramRun r = RunProgram("Rscript", {READ_EXPORT_R_SCRIPT, dictionary, data, records}, folder_.Path());
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
  }
}

// The names read like Settings/ExportRunTest.TheExportReadsBackAsTheResult/FrequencyDefaults,
// which lets a filter pick one row.
INSTANTIATE_TEST_SUITE_P(Settings, ExportRunTest, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<ExportRun>& info) { return info.param.name; });

}  // namespace
