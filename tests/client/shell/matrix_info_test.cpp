// The matrix properties box: the database and statistic texts, the count, the run and file times, the file fields
// and the information text of a result matrix.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "client/jobs/job_templates.h"
#include "client/shell/header_footer.h"
#include "client/shell/matrix_info_dialog.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_type.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

using D = TMtxInfoDialog;

// Checks the matrix properties box by building small sessions, showing the box over a matrix or a
// table, and comparing its texts. Variable makes a session variable with the wanted number of
// values, and those numbers multiply into the expected cell counts. Show scripts the box, runs it
// modally and copies the texts while it is open. The case-listing test has a helper of its own,
// since there the box gets a file instead of a matrix and the session may be null. Variables of
// one dimension are told apart by their level, counted from 0.
TSessionVar Variable(const char* name, int32_t dimension, int16_t level, int32_t values) {
  TSessionVar variable(name, dimension, 999, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetDimensionLevel(level);
  for (int32_t i = 0; i < values; ++i) {
    variable.AddFormat(std::to_string(i).c_str(), std::to_string(i).c_str(), nullptr);
  }
  return variable;
}

class MatrixInfoTest : public ShellFixture {
 protected:
  MatrixInfoTest() : zone_("TZ", "UTC") {}
  void SetUp() override {
    // Makes the C library read TZ again after the constructor changed it; without this the
    // expected local times could follow the machine's own zone.
    tzset();
    RegisterJobTemplates();
    Start();
  }

  // The texts of the box's fields, by control id, for the session and file.
  std::map<int, std::string> Show(TSession& session, const std::string& fileName) {
    std::map<int, std::string> texts;
    // The script runs inside Execute below, so texts and the other locals it captures by reference
    // are still alive.
    ui.ExpectDialog("MatrixInfoBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Matrix Properties");
      // Relies on the ids of the fields and labels lying between the database id and the
      // information id. A field numbered outside that range would be missing from the map and
      // compare as empty.
      for (int id = D::kDatabaseId; id <= D::kInformationId; ++id) {
        texts[id] = d.GetText(id);
      }
      d.Click(IDOK);
    });
    D(nullptr, &matrix_, &session, fileName).Execute();
    return texts;
  }

  // Holds TZ at UTC, on which the expected submission time depends.
  ScopedEnvironment zone_;
  // No test adds a page to it. The cell counts expected below therefore follow from the session's
  // variables alone.
  VellMatrix3 matrix_;
};

TEST_F(MatrixInfoTest, AnUnsavedFrequencyMatrix) {
  TSession session(statistic_codes::kFrequency);
  // The database text is cut at the " - ", which leaves "Incidence".
  session.SetDatabase("Incidence - Linked To Population");
  // This parameter changes the statistic's name in the box and gives each column group two
  // statistic columns.
  session.SetParameter(frequency_parameters::kTrendsOnFrequencies, 1);
  session.SetParameter(frequency_parameters::kElapsedSeconds, 1234);
  session.AddVariable(Variable("Registry", TSessionVar::kPage, 0, 1));
  session.AddVariable(Variable("Year", TSessionVar::kRow, 0, 1000));
  // Year and Age share the row dimension at levels 0 and 1, so their values multiply: 1000 by 2
  // makes 2,000 rows.
  session.AddVariable(Variable("Age", TSessionVar::kRow, 1, 2));
  session.AddVariable(Variable("Sex", TSessionVar::kColumn, 0, 3));
  std::map<int, std::string> texts = Show(session, "");
  EXPECT_EQ(texts[D::kDatabaseId], "Incidence");
  EXPECT_EQ(texts[D::kStatisticId], "Trends (Frequency)");
  EXPECT_EQ(texts[D::kRunTimeId], "1234 seconds");
  EXPECT_EQ(texts[D::kCountLabelId], "Cell Count:");
  // 2,000 rows by 3 column groups of the trend's two statistic columns.
  EXPECT_EQ(texts[D::kCountId], "12,000");
  EXPECT_EQ(texts[D::kCreatedLabelId], "File Created:");
  // With an empty file name there is no file to ask, so the name, directory, times and size stay
  // blank instead of showing zeros.
  for (const int id : {D::kFileNameId, D::kDirectoryId, D::kCreatedId, D::kModifiedId, D::kSizeId}) {
    EXPECT_EQ(texts[id], "") << id;
  }
  // A dimension's label stands before its first variable only; Age, the second row variable,
  // starts with a bare tab. A blank line parts the dimensions.
  EXPECT_EQ(texts[D::kInformationId], "Page:\tRegistry\r\n\r\nRow:\tYear\r\n\tAge\r\n\r\nColumn:\tSex\r\n");
}

TEST_F(MatrixInfoTest, ASavedSurvivalCaseListingSubmittedAtAKnownTime) {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetDatabase(" - Linked To Population");
  session.SetParameter(survival_parameters::kCaseListing, 1);
  // The time is in seconds from the start of 1970. That year has 365 days, so 86400 by 365 is
  // midnight at the start of 1971 in UTC. Because a start time is known, the label reads
  // "Submitted:" instead of "File Created:".
  session.SetParameter(survival_parameters::kExecutionStart, 86400.0 * 365);
  session.AddVariable(Variable("Registry", TSessionVar::kPage, 0, 1));
  session.AddVariable(Variable("Year", TSessionVar::kRow, 0, 2));
  matrix_.SetInformation("Expected survival: Ederer II");
  const std::string file = Folder("saved") + "/result.ssm";
  // The file holds 1234 letters and no matrix, so its size and name can only come from the file
  // system, while the statistic and information come from the session and matrix_.
  WriteFile(file, std::string(1234, 'x'));
  std::map<int, std::string> texts = Show(session, file);
  EXPECT_EQ(texts[D::kDatabaseId], " - Linked To Population") << "cut only after the first character";
  EXPECT_EQ(texts[D::kStatisticId], "Relative Survival - Case Listing");
  EXPECT_EQ(texts[D::kCreatedLabelId], "Submitted:");
  EXPECT_EQ(texts[D::kCreatedId], "Friday, January 01, 1971 12:00 AM");
  EXPECT_EQ(texts[D::kCountLabelId], "Page Count:");
  EXPECT_EQ(texts[D::kCountId], "0");
  EXPECT_EQ(texts[D::kFileNameId], "result.ssm");
  EXPECT_EQ(texts[D::kDirectoryId], Path("saved") + "/");
  EXPECT_EQ(texts[D::kSizeId], "1,234 Bytes");
  // The time of writing differs from run to run, so only its presence is checked.
  EXPECT_NE(texts[D::kModifiedId], "");
  // The row variable Year is left out for a survival case listing; the page variable and the
  // matrix's own information remain.
  EXPECT_EQ(texts[D::kInformationId], "Page:\tRegistry\r\n\r\nExpected survival: Ederer II\r\n");
}

TEST_F(MatrixInfoTest, APrevalenceWithoutTheStandardOutputListsOnlyItsCohorts) {
  TSession session(statistic_codes::kPrevalenceCounts);
  session.AddVariable(Variable("Sex", TSessionVar::kRow, 0, 2));
  TSessionVar cohort = Variable("Year of Diagnosis", TSessionVar::kNotApplicable, 0, 3);
  // The cohort is recognised by its type, as its dimension is "not applicable" and gives no
  // heading to list it under.
  cohort.SetType(TSessionVar::kCohort);
  session.AddVariable(cohort);
  std::map<int, std::string> texts = Show(session, "");
  EXPECT_EQ(texts[D::kStatisticId], "Prevalence Counts");
  EXPECT_EQ(texts[D::kCountLabelId], "Cell Count:");
  EXPECT_EQ(texts[D::kInformationId], "Cohort:\tYear of Diagnosis\r\n");
  // The same session is shown again with one parameter changed, so the added Row part can only
  // come from that parameter.
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  texts = Show(session, "");
  EXPECT_EQ(texts[D::kInformationId], "Row:\tSex\r\n\r\nCohort:\tYear of Diagnosis\r\n");
}

TEST_F(MatrixInfoTest, AnMpSirResultCountsTheAlternativeDimensionsWhenAsked) {
  TSession session(statistic_codes::kMpSir);
  session.AddVariable(Variable("Sex", TSessionVar::kRow, 0, 2));
  // Dimensions 6, 7 and 8 are the alternative ones. They do not count at first, where 2 rows by 13
  // columns give 26.
  session.AddVariable(Variable("Site", 6, 0, 30));
  session.AddVariable(Variable("Age", 7, 0, 18));
  session.AddVariable(Variable("Year", 8, 0, 4));
  std::map<int, std::string> texts = Show(session, "");
  EXPECT_EQ(texts[D::kCountLabelId], "Cell Count:");
  EXPECT_EQ(texts[D::kCountId], "26") << "2 rows by the 13 statistic columns";
  // With the parameter at 1 only the alternative dimensions count: 30 by 18 by 4 is 2,160, and the
  // two values of Sex no longer enter.
  session.SetParameter(mpsir_parameters::kOutputTableType, 1);
  texts = Show(session, "");
  EXPECT_EQ(texts[D::kCountId], "2,160") << "30 by 18 by 4 of the alternative dimensions";
}

TEST_F(MatrixInfoTest, ACaseListingTableCountsItsRowsAndListsItsColumnsAndSort) {
  const std::string folder = Folder("listing") + "/";
  // Three records of four characters, each followed by CR and LF that RecordLength does not
  // include. Counted by records, they give the row count of 3.
  WriteFile(folder + "cases.txd", "AB12\r\nCD34\r\nEF56\r\n");
  WriteFile(folder + "cases.qds",
            "[FileInfo]\r\nFileName=cases.txd\r\nRecordLength=4\r\n\r\n[Field1]\r\nFieldName=Site\r\nType=A\r\n"
            "Length=2\r\nByteOffset=0\r\n\r\n[Field2]\r\nFieldName=Age\r\nType=A\r\nLength=2\r\nByteOffset=2\r\n");
  const std::unique_ptr<QmFile> file = QmOpenFile((folder + "cases.qds").c_str(), QM_IO_READ, nullptr, nullptr);
  // The parts are divided by "<|" and the lines within a part by "~". Counting from 0, the
  // survival case shows part 2 and the MP-SIR case part 2 followed by part 1; parts 0 and 3 appear
  // in none of the cases.
  file->SetInformation("zero<|first~line<|second~part<|third");
  // Takes a pointer because the last check passes no session. Only the three fields that matter
  // for a table are read.
  const auto show = [&](TSession* session) {
    std::map<int, std::string> texts;
    ui.ExpectDialog("MatrixInfoBox", [&](TDialogDriver& d) {
      for (const int id : {D::kCountLabelId, D::kCountId, D::kInformationId}) {
        texts[id] = d.GetText(id);
      }
      d.Click(IDOK);
    });
    D(nullptr, file.get(), session, "").Execute();
    return texts;
  };
  const struct {
    int32_t statistic;
    int32_t parameter5;
    // Adds Site and Age as row variables, which a case listing shows as its sort order.
    bool sorted;
    std::string information;
  } cases[] = {
      {statistic_codes::kCaseListing, 0, false, "Column:\tSite\r\n\tAge\r\n\t\r\nSort:\tNot Sorted\r\n\r\n"},
      {statistic_codes::kCaseListing, 1, true, "Column:\tSite\r\n\tAge\r\n\t\r\nSort:\tSite\r\n\tAge\r\n\t\r\n"},
      {statistic_codes::kRelativeSurvival, 0, false,
       "second\r\npart\r\n\r\nColumn:\tSite\r\n\tAge\r\n\t\r\nSort:\tNot Sorted\r\n\r\n"},
      {statistic_codes::kMpSir, 1, false,
       "second\r\npart\r\n\r\nfirst\r\nline\r\n\r\nColumn:\tSite\r\n\tAge\r\n\t\r\nSort:\tNot Sorted\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.information);
    TSession session(c.statistic);
    session.SetParameter(session_parameters::kSelectionType, c.parameter5);
    if (c.sorted) {
      session.AddVariable(Variable("Site", TSessionVar::kRow, 0, 2));
      session.AddVariable(Variable("Age", TSessionVar::kRow, 1, 2));
    }
    std::map<int, std::string> texts = show(&session);
    EXPECT_EQ(texts[D::kCountLabelId], "Row Count:");
    EXPECT_EQ(texts[D::kCountId], "3");
    EXPECT_EQ(texts[D::kInformationId], c.information);
  }
  // Without a session the columns still come from the file, but the sort part is dropped
  // altogether instead of reading "Not Sorted".
  EXPECT_EQ(show(nullptr)[D::kInformationId], "Column:\tSite\r\n\tAge\r\n\t\r\n") << "no session, no sort";
}

TEST_F(MatrixInfoTest, TheHeaderLineShowsItsTextWithoutMnemonics) {
  THeaderFooter header(&Frame(), 301);
  header.Create();
  EXPECT_EQ(header.GetWindowRect().Width(), THeaderFooter::kInitialSize);
  EXPECT_EQ(header.GetWindowRect().Height(), THeaderFooter::kInitialSize);
  EXPECT_NE(header.Attr.ExStyle & WS_EX_CLIENTEDGE, 0u);
  // An ampersand in a static text normally marks the next character as a mnemonic; here it has to
  // stay part of the text.
  header.SetText("Cancer & Births");
  EXPECT_EQ(header.GetText(), "Cancer & Births");
}

}  // namespace
}  // namespace shell_test
