// The MP-SIR Parameters page over the sample database: the cut points of the three time variables turned into
// their value formats (and refused, with the tab and the focus on the combo), the user's default lists, the date and
// year lists, and the checks of the study time before a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_time_intervals.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TSIRParametersPage;
using TLines = std::vector<std::pair<std::string, std::string>>;
namespace registry = synthetic_registry;

// The sample's formats: begin years from the first diagnosis year, end years to the last contact year, the end
// month up to its "Unknown" code 13, ages up to the "Unknown age" code 253 (the largest values of the formats).
constexpr int64_t kFirstYearCode = registry::kFirstDiagnosisYear - registry::kYearBase;
constexpr int64_t kLastYearCode = registry::kLastContactYear - registry::kYearBase;
constexpr int64_t kLatencyHigh = (kLastYearCode - kFirstYearCode) * 12 + (13 - 1) + 2;
constexpr int64_t kAgeHigh = (253 + kLastYearCode - kFirstYearCode) * 12;

class SIRParametersTest : public SIRFixture {
 protected:
  static P& Page(TSIRDialog& dialog) {
    dialog.SelectPage(3);
    return static_cast<P&>(*dialog.GetPage(3));
  }
  static QComboBox& Combo(TDialog& page, int id) { return *qobject_cast<QComboBox*>(page.GetControlWidget(id)); }
  static std::vector<std::string> Items(TDialog& page, int id) {
    std::vector<std::string> items;
    for (int n = 0; n < Combo(page, id).count(); ++n) {
      items.push_back(Combo(page, id).itemText(n).toStdString());
    }
    return items;
  }
  static TLines Lines(TSIRDialog& dialog, const char* name) {
    TLines lines;
    const std::shared_ptr<QmFormat> format = dialog.Database->GetUserFormatDict().GetFormat(name);
    for (int32_t i = 0; format != nullptr && i < format->GetNumLines(); ++i) {
      lines.emplace_back(format->GetLine(i).GetValue(), format->GetLine(i).GetLabel());
    }
    return lines;
  }
  static std::string N(int64_t value) { return std::to_string(value); }
  // The checks before a run of the stored session with the time variable on the table's rows (the other two time
  // variables without cut points), which judge its cut points as a run does.
  static bool CheckWithVariableOnTheTable(TSIRDialog& dialog, const char* name) {
    for (const int32_t index :
         {special_strings::kLatency, special_strings::kAttainedAge, special_strings::kAttainedYears}) {
      if (index != TimeVariable(name).specialString) {
        dialog.Session.SetSpecialString(index, "");
      }
    }
    if (dialog.Session.GetVariable(name) == nullptr) {
      TSessionVar variable = GroupedVariable(name, TSessionVar::kRow, {"0-1"});
      variable.SetOrigin(TSessionVar::kCalculated);
      dialog.Session.AddVariable(variable);
    }
    return dialog.VerifySession();
  }
  static const char* NameOf(int combo) {
    return combo == P::kLatencyId ? "Latency" : combo == P::kAttainedAgeId ? "Attained Age" : "Attained Calendar Year";
  }
  static const sir_intervals::TTimeVariable& TimeVariable(const char* name) {
    return *std::find_if(sir_intervals::kTimeVariables.begin(), sir_intervals::kTimeVariables.end(),
                         [name](const auto& variable) { return std::string(variable.name) == name; });
  }
  // A user format file's "Default Intervals" value of the key.
  std::string DefaultIntervals(TSIRDialog& dialog, const char* key) {
    QmIniFile file(dialog.Database->GetUserFormatDict().GetName(), true, true, kCatalogIniOpenMode);
    return file.GetSection("Default Intervals")->GetString(key, "");
  }
};

TEST_F(SIRParametersTest, CutPointsBecomeTheTimeVariablesFormats) {
  // A begin year of 1973 in the format of the year of diagnosis moves the attained calendar years' low end.
  EditSampleFormats(
      [](QmIniFile& formats) { formats.GetSection("Format=Year of Diagnosis")->SetString("173", "1973"); });
  struct Case {
    int combo;
    const char* exclusion;
    const char* text;
    const char* name;
    TLines lines;
  };
  // The begin years now start at code 173.
  const std::string lh = N((kLastYearCode - 173) * 12 + (13 - 1) + 2);
  const std::string ah = N((253 + kLastYearCode - 173) * 12);
  const std::string yh = N(kLastYearCode * 12 + 12);
  const std::vector<Case> cases = {
      {P::kLatencyId,
       "0",
       "6m,1y,5y,10y",
       "Latency",
       {{"0-5", "0-5 months"},
        {"6-11", "6-11 months"},
        {"12-59", "12-59 months"},
        {"60-119", "60-119 months"},
        {"120-" + lh, "120+ months"},
        {"0-" + lh, "Total"}}},
      {P::kLatencyId,
       "12",
       "6m,1y,5y,10y",
       "Latency",
       {{"12-59", "12-59 months"}, {"60-119", "60-119 months"}, {"120-" + lh, "120+ months"}, {"12-" + lh, "Total"}}},
      {P::kLatencyId,
       "0",
       "12m,6m",
       "Latency",
       {{"0-11", "0-11 months"}, {"12-" + lh, "12+ months"}, {"0-" + lh, "Total"}}},
      {P::kAttainedAgeId,
       "0",
       "50,60,70",
       "Attained Age",
       {{"0-599", "0-49"}, {"600-719", "50-59"}, {"720-839", "60-69"}, {"840-" + ah, "70+"}, {"0-" + ah, "Total"}}},
      {P::kAttainedYearsId,
       "0",
       "1990,2000",
       "Attained Calendar Year",
       {{"2076-2279", "1973-1989"}, {"2280-2399", "1990-1999"}, {"2400-" + yh, "2000+"}, {"2076-" + yh, "Total"}}},
      {P::kLatencyId, "0", "", "Latency", {}},
  };
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  TDialogDriver d(page);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " after " + c.exclusion);
    d.SetText(P::kLatencyExclusionId, c.exclusion);
    d.SetText(c.combo, c.text);
    // The store gives the session the cut points and the database's date and age variables, which the ranges are
    // taken from, and builds the format.
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(Lines(dialog, c.name), c.lines);
    if (std::string(c.exclusion) == "12") {
      ui.ExpectBox(
            "WARNING\n\nLatency Interval(s) before the\nLatency Exclusion period, 12 months,\nwill be ignored in "
            "the calculations.",
            "Latency Interval")
          .Answer(IDOK);
    } else if (std::string(c.text) == "12m,6m") {
      ui.ExpectBox(
            "WARNING\n\nLatency Interval(s) before the\nLatency Exclusion period, 0 months,\nwill be ignored in "
            "the calculations.",
            "Latency Interval")
          .Answer(IDOK);
    }
    EXPECT_TRUE(CheckWithVariableOnTheTable(dialog, c.name));
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(Lines(dialog, c.name), c.lines);
  }
  // Without a rate base every list passes and the formats stay without lines.
  dialog.Database->CloseRatebase();
  dialog.Session.SetSpecialString(special_strings::kLatency, "abc");
  EXPECT_TRUE(CheckWithVariableOnTheTable(dialog, "Latency"));
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(Lines(dialog, "Latency").empty());
}

TEST_F(SIRParametersTest, InvalidCutPointsAreRefusedOnTheParametersTabWithTheFocusOnTheCombo) {
  struct Case {
    int combo;
    const char* text;
    std::string message;
  };
  const std::string latencyRange = "ERROR\n\nLatency values must be positive integers less than\n" +
                                   N(kLatencyHigh - 1) + " months, and must be in ascending order.";
  const std::vector<Case> cases = {
      {P::kLatencyId, "1.5", "ERROR\n\nDecimal points are not allowed in Latency intervals."},
      {P::kLatencyId, "1 5", "ERROR\n\nBlank spaces are not allowed in any individual value in Latency intervals."},
      {P::kLatencyId, "abc", "ERROR\n\nNon-Numeric value encountered in Latency intervals."},
      {P::kLatencyId, "6m ,1y", "ERROR\n\nNon-Numeric value encountered in Latency intervals."},
      {P::kLatencyId, "0", latencyRange},
      // Twelve times this number passes 32 bits: it is out of range, not a small month.
      {P::kLatencyId, "357913942y", latencyRange},
      {P::kAttainedAgeId, "60,50",
       "ERROR\n\nAttained Age values must be in the range\n1 - " + N(kAgeHigh / 12) +
           ", and must be in ascending order."},
      {P::kAttainedYearsId, "1900",
       "ERROR\n\nAttained Calendar Year values must be in the range\n" + N(registry::kFirstDiagnosisYear + 1) + " - " +
           N((kLastYearCode * 12 + (13 - 1)) / 12 + registry::kYearBase) + ", and must be in ascending order."},
  };
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  TDialogDriver d(page);
  d.SetText(P::kLatencyExclusionId, "0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    d.SetText(c.combo, c.text);
    // The store leaves the format without lines and the focus on the combo on the Parameters tab.
    dialog.SelectPage(1);
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.GetTab()->Current, 3);
    EXPECT_TRUE(page.GetControlWidget(c.combo)->hasFocus() ||
                page.GetControlWidget(c.combo)->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(Lines(dialog, "Latency").empty());
    // The checks before a run refuse the cut points on the Parameters tab.
    dialog.SelectPage(1);
    ui.ExpectBox(c.message, "Verify Interval").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
    EXPECT_FALSE(CheckWithVariableOnTheTable(dialog, NameOf(c.combo)));
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(dialog.GetTab()->Current, 3);
    EXPECT_TRUE(Lines(dialog, "Latency").empty());
    d.SetText(c.combo, "");
  }
}

TEST_F(SIRParametersTest, TheStoreKeepsTheThreeNewestListsAsTheUsersDefaults) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  TDialogDriver d(page);
  EXPECT_EQ(Items(page, P::kLatencyId), (std::vector<std::string>{"6m,1y,5y,10y"}));
  // A list the combo holds is not kept again; typing one marks the page changed.
  d.SelectString(P::kLatencyId, "6m,1y,5y,10y");
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(DefaultIntervals(dialog, "LatencyCats"), "");
  for (const char* list : {"1y", "2y", "3y", "4y"}) {
    page.ClearModified();
    d.SetText(P::kLatencyId, "");
    d.Type(P::kLatencyId, list);
    EXPECT_TRUE(page.IsModified()) << list;
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_STREQ(dialog.Session.GetSpecialString(special_strings::kLatency), list);
  }
  EXPECT_EQ(DefaultIntervals(dialog, "LatencyCats"), "4y~3y~2y");
  // Refilled: the database's lists, then the user's.
  page.DatabaseChanged();
  EXPECT_EQ(Items(page, P::kLatencyId), (std::vector<std::string>{"6m,1y,5y,10y", "4y", "3y", "2y"}));
  EXPECT_EQ(Combo(page, P::kLatencyId).currentText().toStdString(), "4y");
}

TEST_F(SIRParametersTest, TheDatesAndYearsComeFromTheDatabaseAndAMissingOneIsReported) {
  TSession session = Stored();
  session.SetSpecialString(special_strings::kExposureDate, "Date of Birth");
  session.SetParameter(mpsir_parameters::kStudyStartMonth, 3);
  session.SetParameter(mpsir_parameters::kStudyStartYear, 1850);
  session.SetParameter(mpsir_parameters::kCutoffMonth, 6);
  session.SetParameter(mpsir_parameters::kCutoffYear, 2020);
  ui.ExpectBox("ALERT:\n\nCould not locate the saved date.\n\nSwitching to default.", "Open")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  ui.ExpectBox("ALERT:\n\nCould not locate the study start year.\n\nSwitching to default.", "Open")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  TSIRDialog& dialog = SIRWindow(&session).SIR();
  P& page = Page(dialog);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Items(page, P::kExposureDateId), (std::vector<std::string>{"Date of Diagnosis"}));
  EXPECT_EQ(Combo(page, P::kStartMonthId).currentText().toStdString(), "Mar");
  EXPECT_EQ(Combo(page, P::kStartMonthId).count(), 12);
  EXPECT_EQ(Combo(page, P::kStartYearId).currentText().toStdString(), N(registry::kFirstDiagnosisYear));
  EXPECT_EQ(Combo(page, P::kCutoffMonthId).currentText().toStdString(), "Jun");
  EXPECT_EQ(Combo(page, P::kCutoffYearId).currentText().toStdString(), "2020");
  const std::vector<std::string> years = Items(page, P::kStartYearId);
  ASSERT_FALSE(years.empty());
  EXPECT_EQ(years.front(), N(registry::kFirstDiagnosisYear));
  EXPECT_EQ(years.back(), N(registry::kLastContactYear));
  EXPECT_EQ(Items(page, P::kCutoffYearId), years);
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kStudyStartMonth), 3);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kStudyStartYear), registry::kFirstDiagnosisYear);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kCutoffYear), 2020);
  EXPECT_STREQ(dialog.Session.GetSpecialString(special_strings::kExposureDate), "Date of Diagnosis");
  EXPECT_STREQ(dialog.Session.GetSpecialString(special_strings::kExposureYearVar), "Year of Diagnosis");
  EXPECT_STREQ(dialog.Session.GetSpecialString(special_strings::kBeginYearVar), "Year of Diagnosis");
}

TEST_F(SIRParametersTest, TheRunNeedsALatencyExclusionAndAnEndAfterTheStart) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  TDialogDriver d(page);
  d.SetText(P::kLatencyExclusionId, "");
  // Saved, an empty latency exclusion is none.
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kLatencyMonths), 0);
  ui.ExpectBox("A value must be provided for \"Latency Exclusion Period (Months)\".", "Verify Latency Period")
      .Answer(IDOK);
  EXPECT_FALSE(dialog.StoreForRun());
  EXPECT_TRUE(ui.Done());
  d.SetText(P::kLatencyExclusionId, "0");
  d.Select(P::kCutoffYearId, 0);
  d.Select(P::kCutoffMonthId, 0);
  d.Select(P::kStartYearId, 0);
  d.Select(P::kStartMonthId, 0);
  ui.ExpectBox("ERROR\n\nThe End Date must be later than the Start Date.", "Verify Dates").Answer(IDOK);
  EXPECT_FALSE(dialog.StoreForRun());
  EXPECT_TRUE(ui.Done());
  d.Select(P::kCutoffMonthId, 1);
  EXPECT_TRUE(dialog.StoreForRun());
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
