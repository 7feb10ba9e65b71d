/*
 * Runs a dialog page with three selection statements, on age fields, on other population fields
 * and on the remaining fields, plus a first-match box. Loading brings in the stored statements,
 * then UpdateSelectionButtons disables and clears what the database has no fields for, and
 * SetSearchCaptions names the field groups. A change of database repeats those checks on what the
 * page already holds. IsAgeVariable and IsPopulationVariable sort the fields for buttons, captions
 * and the editor's filter alike, and the age test wins in each. Saving writes the statements,
 * match mode and standard selections to the session, and a QmException becomes a dialog and a
 * false result.
 */
#include "client/sessionui/rate/rate_selection_page.h"

#include <string>
#include <tuple>

#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_sibling_pages.h"
#include "client/sessionui/rate/rate_templates.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/selection_page_store.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"

TRateSelectionPage::TRateSelectionPage()
    : TPopulationSelectionPage(kRateSelectionTemplate, kStandardGroupId,
                               {kMalignantId, kSexId, kKnownAgeId, kLimitedUseId}, false),
      firstMatch_(this, kFirstMatchId) {}

const TResponseTable& TRateSelectionPage::Table() {
  using P = TRateSelectionPage;
  // Built on the first call and shared by every page object, so entries must name member functions
  // and never a particular page. The three EN_CHANGE entries recompute the clear buttons whenever
  // the text of a statement changes.
  static const TResponseTableFor<P> table(
      TPopulationSelectionPage::Table(),
      {Command(kFirstMatchId, &P::SetModified), Command(kMalignantId, &P::CmMalignant), Command(kSexId, &P::CmSex),
       Command(kKnownAgeId, &P::CmKnownAge), Command(kLimitedUseId, &P::CmLimitedUse),
       Notify(kAgeId, EN_CHANGE, &P::UpdateClearButtons), Notify(kPopulationId, EN_CHANGE, &P::UpdateClearButtons),
       Notify(kCaseId, EN_CHANGE, &P::UpdateClearButtons)});
  return table;
}

bool TRateSelectionPage::LoadFromSession() {
  // Cleared before the loading steps, so a modified mark that one of them sets survives the load.
  ClearModified();
  TSession& session = *GetSession();
  LoadStandardSelections(session.GetParameter(rate_parameters::kStdSelectionMalignant) != 0 ? kMalignantBit : 0);
  LoadStatements();
  VerifySelections();
  // This must precede the first-match box below: it may write kFirstMatch into the session, and
  // the box then reads that value back.
  UpdateSelectionButtons();
  // The first matching record per person needs the person identifiers.
  firstMatch_.SetCheck(session.IntParameter(session_parameters::kSelectionType) == selection_type::kFirstMatch &&
                               DatabaseHasVariable(special_variable::kPersonId)
                           ? BF_CHECKED
                           : BF_UNCHECKED);
  UpdateClearButtons();
  SetSearchCaptions();
  return true;
}

bool TRateSelectionPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    const bool stored = StoreStatements();
    if (firstMatch_.GetCheck() == BF_CHECKED) {
      session.SetParameter(session_parameters::kSelectionType, selection_type::kFirstMatch);
      // First-match selection switches summary files off. The other branch leaves that parameter
      // as it was.
      session.SetParameter(session_parameters::kUseSummaryFiles, 0);
    } else {
      session.SetParameter(session_parameters::kSelectionType, selection_type::kAllMatches);
    }
    const uint32_t offered = StoreStandardSelections();
    // The parameter is written when the malignant bit is set in both masks. A selection still set
    // in standardSelections_ but absent from offered gives 0 here and writes nothing.
    if ((standardSelections_ & offered & kMalignantBit) != 0) {
      session.SetParameter(rate_parameters::kStdSelectionMalignant, 1);
    }
    CheckStandardSelectionSummaryFiles();
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// Statements are not reloaded from the session here: the page keeps its current ones, less those
// UpdateSelectionButtons clears. That method also settles the first-match box.
void TRateSelectionPage::DatabaseChanged() {
  VerifySelections();
  UpdateSelectionButtons();
  ShowStandardSelections();
  SetSearchCaptions();
}

void TRateSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "Rate_Selection_Tab");
}

// Scans the visible fields to see which of the three groups exist, then enables or clears each
// statement to match. It also settles the first-match box and may change the session's selection
// type, so callers that read that type must do so afterwards.
void TRateSelectionPage::UpdateSelectionButtons() {
  try {
    TObDatabase& database = *GetDatabase();
    bool ageField = false;
    bool populationField = false;
    bool otherField = false;
    // The scan ends as soon as each group has one visible field, because a single field is enough
    // to enable its edit button.
    for (uint16_t n = 0; n < database.GetNumVariables() && !(ageField && populationField && otherField); ++n) {
      const QmField& field = database.GetFieldByNumber(n);
      if ((field.GetFlags(false) & kFieldHidden) != 0) {
        continue;
      }
      const char* name = JudgedName(field);
      if (IsAgeVariable(name, nullptr)) {
        ageField = true;
      } else if (IsPopulationVariable(name, nullptr)) {
        populationField = true;
      } else {
        otherField = true;
      }
    }
    for (const auto& [present, edit, clear] : {std::tuple{ageField, kEditAgeId, kClearAgeId},
                                               std::tuple{populationField, kEditPopulationId, kClearPopulationId},
                                               std::tuple{otherField, kEditCaseId, kClearCaseId}}) {
      ChildWithId(edit)->EnableWindow(present);
      // A statement without any field left to stand on is cleared as well as locked. With age and
      // case fields but no population field, for example, the population statement is emptied and
      // the other two stay.
      if (!present) {
        ClearSelection(clear);
      }
    }
    TSession& session = *GetSession();
    if (DatabaseHasVariable(special_variable::kPersonId)) {
      firstMatch_.EnableWindow(true);
      // First match is switched on for the user when the session is unmodified or QuietStore is
      // set, and the database asks for it. A modified session otherwise keeps its own selection
      // type. Session and box are set together so that they agree before the message appears.
      if ((session.GetParameter(session_parameters::kModified) == 0 || QuietStore) &&
          DatabaseTurnsFirstMatchOn(session, *GetDatabase())) {
        session.SetParameter(session_parameters::kSelectionType, selection_type::kFirstMatch);
        firstMatch_.Check();
        MessageBox(kFirstMatchTurnedOnText, "Selection", MB_OK | MB_ICONEXCLAMATION);
      }
    } else {
      // Without person identifiers the box is both unchecked and locked, so a later save stores
      // kAllMatches.
      firstMatch_.Uncheck();
      firstMatch_.EnableWindow(false);
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

// Builds one text per statement and uses it twice, as the caption on the page and in the title of
// the selection. An age category named "Age" gives "Age (Std Pop, Pop, Case Files)" and the title
// "Selection - Age (Std Pop, Pop, Case Files)".
void TRateSelectionPage::SetSearchCaptions() {
  TObDatabase& database = *GetDatabase();
  std::string ageCategory;
  std::string populationCategory;
  bool otherField = false;
  // With no database chosen the fields are not scanned, so the names stay empty and all three
  // captions read "Not Applicable".
  if (database.GetID() == 0) {
    MessageBox("ERROR:\n\nThe database must be selected before the selection.", "SetSearchCaptions",
               MB_OK | MB_ICONSTOP);
  } else {
    for (uint16_t n = 0;
         n < database.GetNumVariables() && (ageCategory.empty() || populationCategory.empty() || !otherField); ++n) {
      const QmField& field = database.GetFieldByNumber(n);
      if ((field.GetFlags(false) & kFieldHidden) != 0) {
        continue;
      }
      const char* name = JudgedName(field);
      // A field without a category has no category name: the next field of its kind may give one.
      if (IsAgeVariable(name, nullptr)) {
        if (ageCategory.empty()) {
          ageCategory = database.GetFieldCategoryName(field);
        }
      } else if (IsPopulationVariable(name, nullptr)) {
        if (populationCategory.empty()) {
          populationCategory = database.GetFieldCategoryName(field);
        }
      } else {
        otherField = true;
      }
    }
  }
  const std::string ageText = ageCategory.empty() ? "Not Applicable" : ageCategory + " (Std Pop, Pop, Case Files)";
  const std::string populationText =
      populationCategory.empty() ? "Not Applicable" : populationCategory + " (Pop, Case Files)";
  const std::string caseText = otherField ? "Other (Case Files)" : "Not Applicable";
  // The tuples hold pointers to the local strings above, which is sound because the loop ends
  // before those strings go out of scope.
  for (const auto& [caption, subset, text] :
       {std::tuple{&ageCaption_, &GetAgeSelection(), &ageText},
        std::tuple{&populationCaption_, &GetPopulationSelection(), &populationText},
        std::tuple{&caseCaption_, &GetCaseSelection(), &caseText}}) {
    caption->SetText(*text);
    subset->SetTitle(("Selection - " + *text).c_str());
  }
}

// Splits the fields so that a name passes for one button at most. A name that is both an age and a
// population variable belongs to the age statement, and any button other than age and population
// gets the names that are neither.
bool TRateSelectionPage::FieldPasses(int buttonId, const char* name) {
  const bool age = IsAgeVariable(name, nullptr);
  const bool population = IsPopulationVariable(name, nullptr);
  if (buttonId == kEditAgeId) {
    return age;
  }
  if (buttonId == kEditPopulationId) {
    if (!population || age) {
      return false;
    }
    // In MP-SIR mode the field named by the database's Yearvar key is withheld from the population
    // statement. If it is a population variable, the case statement refuses it too, so no
    // statement offers it.
    return !IsRateForSIR(*this) || GetDatabase()->GetDatabaseKey("Yearvar", false) != name;
  }
  return !population && !age;
}

bool TRateSelectionPage::EditorOffers(int buttonId, const QmField* /*field*/, const char* name) {
  return FieldPasses(buttonId, name);
}

bool TRateSelectionPage::RefusesEdit(int buttonId) {
  // Only the age statement in MP-SIR mode is refused. The message names the variable from the
  // Agevar key, and true tells the caller not to go on with the edit.
  if (buttonId != kEditAgeId || !IsRateForSIR(*this)) {
    return false;
  }
  MessageBox(std::string(GetDatabase()->GetDatabaseKey("Agevar", false).GetCString()) +
                 "\ncannot be used for selection when creating MPSIR Referent Rates.",
             "MPSIR Rate Selections", MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// Counts one margin above the box and one below it. PlaceFoot relies on the same sum, so the two
// must change together.
int TRateSelectionPage::FootHeight() const {
  return firstMatch_.GetWindowRect().Height() + 2 * LayoutMetrics.margin;
}

void TRateSelectionPage::PlaceFoot(const TSize& size) {
  const int m = LayoutMetrics.margin;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  const int firstMatchHeight = firstMatch_.GetWindowRect().Height();
  // The box sits one margin above the bottom edge: with a page height of 300, a margin of 6 and a
  // box height of 20, its top is at 274 and the foot of 32 begins at 268. SWP_NOZORDER makes the
  // null window argument irrelevant.
  firstMatch_.SetWindowPos(nullptr, m, size.cy - m - firstMatchHeight, firstMatch_.GetWindowRect().Width(),
                           firstMatchHeight, flags);
}
