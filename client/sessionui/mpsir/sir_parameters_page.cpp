/*
 * Edits the dates, the latency exclusion and the three lists of cut points of a session. The
 * choices come from the database's ini section: numbered keys give the date names, year formats
 * give the range of years, and lists joined by '~' give the cut points. Loading fills each list
 * before it selects the session's value, because filling clears the selection. Saving stores the
 * dates and the latency first and then passes each cut point text to StoreIntervals, which builds
 * the intervals and may remember the text in the user's own file.
 */
#include "client/sessionui/mpsir/sir_parameters_page.h"

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/control_helpers.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/sir/sir_time_intervals.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/core/qm_year_code.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/picture_validator.h"
#include "platform/ui/string_table.h"

namespace {

using P = TSIRParametersPage;

// The month names are consecutive string resources from this number on; the first empty string
// ends them.
constexpr uint32_t kFirstMonthString = 6300;
// Year codes from this one on are special values.
constexpr int32_t kFirstSpecialYear = 251;
// Three digits at most, in step with the text limit set in the constructor.
constexpr int kLatencyHighest = 999;
// The number of characters of a date name that go into the session.
constexpr size_t kDateNameLength = 41;
constexpr size_t kRememberedDateLength = 149;
constexpr size_t kRememberedYearLength = 29;
// The section of the user's format file that holds the cut point lists remembered from earlier
// sessions.
constexpr const char* kDefaultIntervals = "Default Intervals";
// The latency a run is stored with when the latency exclusion is left empty: none given, which the checks before a
// run refuse.
constexpr double kNoLatencyExclusion = -1;

// The combo of each time-dependent variable's cut points.
constexpr std::array<std::pair<int, const sir_intervals::TTimeVariable*>, 3> kTimeCombos = {{
    {P::kLatencyId, &sir_intervals::kTimeVariables[0]},
    {P::kAttainedAgeId, &sir_intervals::kTimeVariables[1]},
    {P::kAttainedYearsId, &sir_intervals::kTimeVariables[2]},
}};

// The id must be one of the three in kTimeCombos, since the result of the search is dereferenced
// without a test for the end.
const sir_intervals::TTimeVariable& TimeVariableOf(int comboId) {
  return *std::find_if(kTimeCombos.begin(), kTimeCombos.end(), [comboId](const auto& combo) {
            return combo.first == comboId;
          })->second;
}

// The text without its leading and trailing blanks.
std::string Deblanked(const std::string& text) {
  QmString trimmed(text.c_str());
  trimmed.Deblank();
  return trimmed.GetCString();
}

}  // namespace

TSIRParametersPage::TSIRParametersPage()
    : TVELLPage(kSIRParametersTemplate),
      studyGroup_(this, kStudyGroupId),
      latencyExclusion_(this, kLatencyExclusionId),
      latencySpinner_(this, kLatencySpinnerId, &latencyExclusion_),
      exposureDate_(this, kExposureDateId),
      startDate_(this, kStartDateId),
      startMonth_(this, kStartMonthId),
      startYear_(this, kStartYearId),
      cutoffMonth_(this, kCutoffMonthId),
      cutoffYear_(this, kCutoffYearId),
      cutPointsGroup_(this, kCutPointsGroupId),
      attainedYears_(this, kAttainedYearsId),
      attainedAge_(this, kAttainedAgeId),
      latency_(this, kLatencyId) {
  latencyExclusion_.LimitText(3);
}

const TResponseTable& TSIRParametersPage::Table() {
  // Built once, on the first call, and chained to the base page's table. The start date has a
  // handler of its own because choosing one also refills the study start lists.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Notify(kExposureDateId, CBN_SELCHANGE, &P::SetModified),
       Notify(kStartDateId, CBN_SELCHANGE, &P::CmStartDateChanged),
       Notify(kStartMonthId, CBN_SELCHANGE, &P::SetModified), Notify(kStartYearId, CBN_SELCHANGE, &P::SetModified),
       Notify(kCutoffMonthId, CBN_SELCHANGE, &P::SetModified), Notify(kCutoffYearId, CBN_SELCHANGE, &P::SetModified),
       Notify(kAttainedYearsId, CBN_SELCHANGE, &P::SetModified), Notify(kAttainedAgeId, CBN_SELCHANGE, &P::SetModified),
       Notify(kLatencyId, CBN_SELCHANGE, &P::SetModified),
       // Typing a list is an edit of the session like choosing one.
       Notify(kAttainedYearsId, CBN_EDITCHANGE, &P::CmTextChanged),
       Notify(kAttainedAgeId, CBN_EDITCHANGE, &P::CmTextChanged), Notify(kLatencyId, CBN_EDITCHANGE, &P::CmTextChanged),
       Notify(kLatencyExclusionId, EN_CHANGE, &P::CmTextChanged),
       Notify(kLatencySpinnerId, UDN_DELTAPOS, &P::EvLatencyDeltaPos)});
  return table;
}

bool TSIRParametersPage::EvInitDialog(HWND focus) {
  const bool result = TVELLPage::EvInitDialog(focus);
  latencyExclusion_.SetValidator(std::make_unique<TPXPictureValidator>("*#", true));
  latencySpinner_.SetRange(0, kLatencyHighest);
  return result;
}

TComboBox& TSIRParametersPage::Combo(int id) const {
  return *static_cast<TComboBox*>(ChildWithId(id));
}

bool TSIRParametersPage::LoadFromSession() {
  TSession& session = *GetSession();
  // Setting the latency text below raises a change notification; while this flag is set
  // CmTextChanged does not count it as an edit.
  loading_ = true;
  FillDateList(exposureDate_, "ExposureDateName", special_strings::kExposureDate, false);
  FillDateList(startDate_, StartDatePrefix().c_str(), special_strings::kBeginDate, false);
  // Sets the database's default month and year, which ChooseStudyDate then overrides with the
  // session's values where it has any.
  FillStartDates(true);
  ChooseStudyDate(startMonth_, startYear_, mpsir_parameters::kStudyStartMonth, mpsir_parameters::kStudyStartYear,
                  "ALERT:\n\nCould not locate the study start year.\n\nSwitching to default.");
  FillCutoffDates(true);
  ChooseStudyDate(cutoffMonth_, cutoffYear_, mpsir_parameters::kCutoffMonth, mpsir_parameters::kCutoffYear,
                  "ALERT:\n\nCould not locate the study cutoff year.\n\nSwitching to default.");
  latencyExclusion_.SetText(std::to_string(session.IntParameter(mpsir_parameters::kLatencyMonths)));
  for (const auto& [comboId, variable] : kTimeCombos) {
    TComboBox& combo = Combo(comboId);
    FillCategoryList(combo);
    // The text is selected only after the list is filled. A text that is in neither the database's
    // nor the user's lists is added by SelectCategory, so a session keeps cut points typed
    // elsewhere.
    const std::string text = session.GetSpecialString(variable->specialString);
    if (!text.empty()) {
      SelectCategory(combo, text);
    }
  }
  loading_ = false;
  ClearModified();
  return true;
}

void TSIRParametersPage::ChooseStudyDate(TComboBox& months, TComboBox& years, int32_t monthParameter,
                                         int32_t yearParameter, const char* alert) {
  TSession& session = *GetSession();
  const int32_t month = session.IntParameter(monthParameter);
  // Months are stored from 1, so 5 selects index 4. 0 means that none is stored and leaves the
  // default already chosen by FillStudyDates.
  if (month != 0) {
    months.SetSelIndex(month < 2 ? 0 : month - 1);
  }
  const int32_t year = session.IntParameter(yearParameter);
  if (year != 0) {
    // The stored number is looked up by its text, because the index of a year depends on where the
    // database's range of years begins.
    const int found = years.FindString(std::to_string(year), -1);
    if (found >= 0) {
      years.SetSelIndex(found);
    } else {
      MessageBox(alert, "Open", MB_OK | MB_ICONEXCLAMATION);
      SetModified();
    }
  }
}

bool TSIRParametersPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    QmIniSection* section = GetDatabaseSection();
    // Without a database section each lookup gives an empty string, so the variable names in the
    // session are cleared and not left over from another database.
    const auto value = [section](const std::string& key) {
      return std::string(section != nullptr ? section->GetString(key.c_str(), "") : "");
    };
    const auto chosenText = [](const TComboBox& combo) {
      return combo.GetSelIndex() >= 0 ? combo.GetString(combo.GetSelIndex()).substr(0, kDateNameLength) : std::string();
    };
    // FillDateList adds the names in the order of their numbers and stops at the first gap, so the
    // index plus 1 is the number in the key: the third date reads ExposureDateMonthvar3 and
    // ExposureDateYearvar3.
    const std::string exposure = std::to_string(exposureDate_.GetSelIndex() + 1);
    session.SetSpecialString(special_strings::kExposureDate, chosenText(exposureDate_).c_str());
    session.SetSpecialString(special_strings::kExposureMonthVar, value("ExposureDateMonthvar" + exposure).c_str());
    session.SetSpecialString(special_strings::kExposureYearVar, value("ExposureDateYearvar" + exposure).c_str());
    const std::string start = std::to_string(startDate_.GetSelIndex() + 1);
    // Must make the same choice as StartDatePrefix. Otherwise the number of the chosen start date
    // would be looked up among the keys of the other list.
    const std::string stem = value("MPSIRBeginDateName1").empty() ? "ExposureDate" : "MPSIRBeginDate";
    session.SetSpecialString(special_strings::kBeginDate, chosenText(startDate_).c_str());
    session.SetSpecialString(special_strings::kBeginMonthVar, value(stem + "Monthvar" + start).c_str());
    session.SetSpecialString(special_strings::kBeginYearVar, value(stem + "Yearvar" + start).c_str());
    for (const auto& [months, years, monthParameter, yearParameter] :
         {std::tuple{&startMonth_, &startYear_, mpsir_parameters::kStudyStartMonth, mpsir_parameters::kStudyStartYear},
          std::tuple{&cutoffMonth_, &cutoffYear_, mpsir_parameters::kCutoffMonth, mpsir_parameters::kCutoffYear}}) {
      // With no month selected this stores 0, which ChooseStudyDate reads as none stored.
      session.SetParameter(monthParameter, months->GetSelIndex() + 1);
      // With no year selected the session keeps the year it had.
      if (years->GetSelIndex() >= 0) {
        SaveComboNumber(*years, yearParameter);
      }
    }
    TVELLDialog* dialog = GetSessionDialog();
    // An empty field counts as not given only while the dialog stores for a run. In other saves
    // its text goes through LatencyExclusion like any number.
    session.SetParameter(mpsir_parameters::kLatencyMonths,
                         latencyExclusion_.GetText().empty() && dialog != nullptr && dialog->IsStoringForRun()
                             ? kNoLatencyExclusion
                             : static_cast<double>(LatencyExclusion()));
    // Each list is handled on its own; one that cannot be built does not keep the next from being
    // stored.
    for (const auto& [comboId, variable] : kTimeCombos) {
      StoreIntervals(comboId);
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
  return true;
}

void TSIRParametersPage::DatabaseChanged() {
  if (!QuietStore) {
    return;
  }
  // The dates go back to the defaults of the new database, since its names and years may differ
  // from those chosen before.
  FillDateList(exposureDate_, "ExposureDateName", special_strings::kExposureDate, true);
  FillDateList(startDate_, StartDatePrefix().c_str(), special_strings::kBeginDate, true);
  FillStartDates(true);
  FillCutoffDates(true);
  for (const auto& [comboId, variable] : kTimeCombos) {
    TComboBox& combo = Combo(comboId);
    // Taken before the list is cleared. Unlike the dates, cut points carry over to the new
    // database, and SelectCategory adds the text if the new lists lack it.
    const std::string text = combo.GetText();
    FillCategoryList(combo);
    if (!text.empty()) {
      SelectCategory(combo, text);
    }
  }
}

void TSIRParametersPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Parameters_Tab");
}

std::string TSIRParametersPage::StartDatePrefix() const {
  QmIniSection* section = GetDatabaseSection();
  // The first begin date name decides for the whole list: when it is there the database has begin
  // dates of its own, else the exposure dates serve as start dates too.
  return section != nullptr && section->GetString("MPSIRBeginDateName1", "")[0] != '\0' ? "MPSIRBeginDateName"
                                                                                        : "ExposureDateName";
}

void TSIRParametersPage::FillDateList(TComboBox& combo, const char* prefix, int32_t specialString, bool useDefault) {
  // Must be read before ClearList, which drops the selection.
  const std::string remembered =
      combo.GetSelIndex() >= 0 ? combo.GetString(combo.GetSelIndex()).substr(0, kRememberedDateLength) : "";
  combo.ClearList();
  if (QmIniSection* section = GetDatabaseSection(); section != nullptr) {
    for (int n = 1;; ++n) {
      const std::string name = section->GetString((prefix + std::to_string(n)).c_str(), "");
      if (name.empty()) {
        break;
      }
      combo.InsertString(name, -1);
    }
  }
  // The first entry is the fallback for the paths below that find no other.
  combo.SetSelIndex(0);
  if (useDefault) {
    return;
  }
  // A selection already on the page comes before the session's saved date. If its name is no
  // longer in the list, the first entry is taken without an alert.
  if (!remembered.empty()) {
    combo.SetSelIndex(std::max(FindExactItem(combo, remembered), 0));
    return;
  }
  const std::string saved = GetSession()->GetSpecialString(specialString);
  if (!saved.empty()) {
    const int found = FindExactItem(combo, saved);
    if (found >= 0) {
      combo.SetSelIndex(found);
    } else {
      MessageBox("ALERT:\n\nCould not locate the saved date.\n\nSwitching to default.", "Open",
                 MB_OK | MB_ICONEXCLAMATION);
      SetModified();
    }
  }
}

void TSIRParametersPage::FillStartDates(bool useDefault) {
  // January and the first year are the fallbacks for the start; the cutoff below uses December and
  // the last year, so that together they span the whole range.
  FillStudyDates(startMonth_, startYear_, "StudyStartMonth", 1, "StudyStartYear", false, useDefault);
}

void TSIRParametersPage::FillCutoffDates(bool useDefault) {
  FillStudyDates(cutoffMonth_, cutoffYear_, "StudyCutMonth", 12, "StudyCutYear", true, useDefault);
}

void TSIRParametersPage::FillStudyDates(TComboBox& months, TComboBox& years, const char* monthKey, int32_t monthDefault,
                                        const char* yearKey, bool last, bool useDefault) {
  // The month is kept by index, because the month list is the same after each refill. The year is
  // kept by its text, because its place can shift with the first year of the list.
  const int rememberedMonth = months.GetSelIndex();
  const std::string rememberedYear =
      years.GetSelIndex() >= 0 ? years.GetString(years.GetSelIndex()).substr(0, kRememberedYearLength) : "";
  months.ClearList();
  for (uint32_t id = kFirstMonthString;; ++id) {
    const std::string month = LoadString(id);
    if (month.empty()) {
      break;
    }
    months.InsertString(month, -1);
  }
  FillYearList(years);
  // A year that is empty or not in the list falls to the last or the first entry. For an empty
  // list the last entry is index -1, which leaves nothing selected.
  const auto chooseYear = [&years](const std::string& text, bool lastYear) {
    const int found = text.empty() ? -1 : years.FindString(text, -1);
    years.SetSelIndex(found >= 0 ? found : lastYear ? years.GetCount() - 1 : 0);
  };
  if (useDefault) {
    QmIniSection* section = GetDatabaseSection();
    // The ini value counts months from 1 and the list from 0, so the cutoff's default of 12
    // selects index 11.
    months.SetSelIndex((section != nullptr ? section->GetInt(monthKey, monthDefault) : monthDefault) - 1);
    chooseYear(section != nullptr ? section->GetString(yearKey, "") : "", last);
  } else {
    months.SetSelIndex(std::max(rememberedMonth, 0));
    chooseYear(rememberedYear, true);
  }
}

void TSIRParametersPage::FillYearList(TComboBox& years) const {
  years.ClearList();
  QmIniSection* section = GetDatabaseSection();
  if (section == nullptr) {
    return;
  }
  TObDatabase& database = *GetDatabase();
  // The same test as in StartDatePrefix, so that the years come from the year variable that
  // belongs to the listed start dates.
  const bool ownBegin = section->GetString("MPSIRBeginDateName1", "")[0] != '\0';
  const std::shared_ptr<QmFormat> begin =
      database.GetFormat(section->GetString(ownBegin ? "MPSIRBeginDateYearvar1" : "ExposureDateYearvar1", ""));
  const std::shared_ptr<QmFormat> end = database.GetFormat(section->GetString("EndDateYearvar1", ""));
  // 0 means that no bound has been found yet.
  int32_t first = 0;
  int32_t lastYear = 0;
  // One pass over each format: the first looks for the lowest low bound of the begin years, the
  // second for the highest high bound of the end years.
  for (const auto& [format, smallest] : {std::pair{begin, true}, std::pair{end, false}}) {
    for (int32_t i = 0; format != nullptr && i < format->GetNumLines(); ++i) {
      const QmFormatLine& line = format->GetLine(i);
      for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
        int32_t bound = 0;
        if (smallest) {
          line.GetRange(r).GetLow(&bound, 'I');
          // Special values are passed over; counted as years, they would stretch the list past the
          // real ones. With low bounds 80, 75 and 252 the result is 75.
          if (bound < kFirstSpecialYear && (first == 0 || bound < first)) {
            first = bound;
          }
        } else {
          line.GetRange(r).GetHigh(&bound, 'I');
          if (bound < kFirstSpecialYear && bound > lastYear) {
            lastYear = bound;
          }
        }
      }
    }
  }
  // Without both ends there is no range, and the list stays empty.
  if (first == 0 || lastYear == 0) {
    return;
  }
  std::vector<std::string> texts;
  // Both ends are included: codes 75 to 78 give four entries, each shown as the code plus
  // kYearBase.
  for (int32_t code = first; code <= lastYear; ++code) {
    texts.push_back(std::to_string(code + kYearBase));
  }
  years.AddStrings(std::move(texts));
}

void TSIRParametersPage::FillCategoryList(TComboBox& combo) {
  const sir_intervals::TTimeVariable& variable = TimeVariableOf(combo.GetId());
  combo.ClearList();
  QmIniSection* section = GetDatabaseSection();
  std::vector<std::string> lists;
  if (section != nullptr) {
    // The database's own lists come first, and those remembered for the user follow.
    lists.push_back(section->GetString(variable.key, ""));
  }
  TObDatabase& database = *GetDatabase();
  // The remembered lists are read under the same condition as SaveDefaultIntervals writes them.
  if (database.IsUserFileWritable()) {
    QmIniFile file(database.GetUserFormatDict().GetName(), false, true, kCatalogIniOpenMode);
    lists.push_back(file.GetSection(kDefaultIntervals)->GetString(variable.key, ""));
  }
  for (const std::string& list : lists) {
    for (const QmString& piece : SplitText(list.c_str(), '~')) {
      // Empty pieces, such as the one an empty list may give, would add blank entries.
      if (!piece.IsEmpty()) {
        combo.InsertString(piece.GetCString(), -1);
      }
    }
  }
}

void TSIRParametersPage::SelectCategory(TComboBox& combo, const std::string& text) {
  int found = FindExactItem(combo, text);
  // An unknown text becomes a new entry at the end, so the text asked for ends up selected in
  // either case.
  if (found < 0) {
    found = combo.InsertString(text, -1);
  }
  combo.SetSelIndex(found);
}

int64_t TSIRParametersPage::LatencyExclusion() const {
  return ReadLeadingNumber(latencyExclusion_.GetText());
}

void TSIRParametersPage::FocusCombo(TComboBox& combo) {
  if (TVELLDialog* dialog = GetSessionDialog(); dialog != nullptr) {
    // The page is chosen before the focus moves, so that the user sees the list in question.
    dialog->SelectPage(3);
  }
  combo.SetFocus();
}

bool TSIRParametersPage::StoreIntervals(int comboId) {
  const sir_intervals::TTimeVariable& variable = TimeVariableOf(comboId);
  TComboBox& combo = Combo(comboId);
  const std::string text = Deblanked(combo.GetText());
  TSession& session = *GetSession();
  // The text is stored before it is checked, so the session holds what the user typed even when no
  // intervals can be built from it.
  session.SetSpecialString(variable.specialString, text.c_str());
  const sir_intervals::TCutPoints cutPoints = sir_intervals::BuildIntervals(session, *GetDatabase(), variable, text);
  // Only an invalid piece moves the focus to the combo; any other fault just ends the call with
  // false.
  if (cutPoints.fault == sir_intervals::TCutPoints::TFault::kInvalidPiece) {
    FocusCombo(combo);
  }
  if (cutPoints.fault != sir_intervals::TCutPoints::TFault::kNone) {
    return false;
  }
  // Only a list that was built without a fault is remembered, and only with a rate base open. An
  // empty text is no list to remember.
  if (!text.empty() && GetDatabase()->GetRatebase() != nullptr) {
    SaveDefaultIntervals(combo);
  }
  return true;
}

void TSIRParametersPage::SaveDefaultIntervals(TComboBox& combo) {
  TObDatabase& database = *GetDatabase();
  if (!database.IsUserFileWritable()) {
    return;
  }
  const std::string text = combo.GetText();
  // A text already in the combo came from one of the two sources or was added before, so there is
  // nothing new to write.
  if (text.empty() || FindExactItem(combo, text) >= 0) {
    return;
  }
  // Added to the combo as well, so that a later save finds the text there and does not write it
  // again.
  combo.InsertString(text, -1);
  combo.SetText(text);
  try {
    const sir_intervals::TTimeVariable& variable = TimeVariableOf(combo.GetId());
    QmIniFile file(database.GetUserFormatDict().GetName(), true, true, kCatalogIniOpenMode);
    QmIniSection& section = *file.GetSection(kDefaultIntervals);
    const std::vector<QmString> old = SplitText(section.GetString(variable.key, ""), '~');
    // The combo may not show what the file holds by now, so the file's first three lists are
    // checked too; a match leaves the file unchanged.
    for (size_t n = 0; n < std::min<size_t>(old.size(), 3); ++n) {
      if (text == old[n].GetCString()) {
        return;
      }
    }
    // The newest list goes first and at most two older ones stay, so three are kept: A~B~C with
    // the new list D becomes D~A~B.
    std::string lists = text;
    for (size_t n = 0; n < std::min<size_t>(old.size(), 2); ++n) {
      if (!old[n].IsEmpty()) {
        lists += "~" + std::string(old[n].GetCString());
      }
    }
    section.SetString(variable.key, lists.c_str());
    file.Write(true, kCatalogIniOpenMode);
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TSIRParametersPage::CmTextChanged() {
  if (!loading_) {
    SetModified();
  }
}

void TSIRParametersPage::CmStartDateChanged() {
  // Passing false keeps the chosen month and year over the refill where the year is still listed,
  // instead of going back to the database's defaults.
  FillStartDates(false);
  SetModified();
}

bool TSIRParametersPage::EvLatencyDeltaPos(TNmUpDown& step) {
  // The step is added to the number in the field, so typing and the arrows work on one value. At
  // 999 a step of 1 gives 1000, which is refused, and the text stays as it is.
  const int64_t value = LatencyExclusion() + step.iDelta;
  if (value >= 0 && value <= kLatencyHighest) {
    latencyExclusion_.SetText(std::to_string(value));
    latencyExclusion_.SetFocus();
    latencyExclusion_.SetSelection(0, -1);
    SetModified();
  }
  // A nonzero result tells the up-down control not to change its own position; the text set above
  // is the only value.
  return true;
}

void TSIRParametersPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // Size messages can arrive before the page's controls exist.
  if (!latency_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Gives a control's corner in the page's client coordinates, which SetWindowPos needs, together
  // with its screen rectangle for the height.
  const auto place = [&](TWindow& control) {
    TRect rect = control.GetWindowRect();
    TPoint origin{rect.left, rect.top};
    ScreenToClient(origin);
    return std::pair{origin, rect};
  };
  const auto [groupOrigin, groupRect] = place(cutPointsGroup_);
  cutPointsGroup_.SetWindowPos(nullptr, m, groupOrigin.y, std::max(size.cx - 2 * m, 0), groupRect.Height(), flags);
  for (TComboBox* combo : {&latency_, &attainedAge_, &attainedYears_}) {
    const auto [origin, rect] = place(*combo);
    // Each combo keeps its left edge and stretches to the right: with a page 400 wide, a margin of
    // 8 and a left edge at 120 the width is 264. On a very narrow page the width stops at 0.
    combo->SetWindowPos(nullptr, origin.x, origin.y, std::max(size.cx - 2 * m - origin.x, 0), rect.Height(), flags);
  }
}
