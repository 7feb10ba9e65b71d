/*
 * Lets the user narrow a rate session by three statements, four standard check boxes and a
 * first-match option. A load copies the session into the statements and the bit mask
 * standardSelections_, then fits them to the open database; a save writes them back, limited to
 * what that database offers. The same age, population or other test of a field's name decides
 * which Edit buttons are enabled, which captions appear and which fields an editor may use, so
 * these places have to agree. Edits and clears mark the page modified and refresh the Clear
 * buttons.
 */
#include "client/sessionui/rate_selection_page.h"

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "client/sessionui/rate_dialog.h"
#include "client/sessionui/standard_selections.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

namespace {

// These number the parameters of the session; loading and saving must use the same number for a
// setting, or it is lost between them.
constexpr int32_t kSummaryFilesParameter = 3;
constexpr int32_t kSelectionTypeParameter = 5;
constexpr int32_t kModifiedParameter = 12;
constexpr int32_t kStandardParameter = 16;
constexpr int32_t kEnabledParameter = 17;
constexpr int32_t kMalignantParameter = 40;
// This and the next are values of kSelectionTypeParameter, not parameter numbers.
constexpr int32_t kAllMatches = 0;
constexpr int32_t kFirstMatchingRecord = 2;
// Database variable kinds (TVELLPage::DatabaseHasVariable).
constexpr int32_t kPersonIdKind = 0;

constexpr const char* kFirstMatchTurnedOn =
    "ALERT:\n\nThe \"Select Only the First Matching Record for Each Person\" option has\nbeen turned on.  When "
    "working with the currently selected database,\nit is recommended that only one record per person is "
    "analyzed.\n";

// The boxes of the standard selections, in the order of kStandardSelections.
constexpr std::array<int, 4> kStandardBoxes = {TRateSelectionPage::kMalignantId, TRateSelectionPage::kSexId,
                                               TRateSelectionPage::kKnownAgeId, TRateSelectionPage::kLimitedUseId};

// The name by which a field is judged: its mapped name, else its own.
const char* JudgedName(const QmField& field) {
  return field.GetIsMapped() ? field.GetMappedFieldName().GetCString() : field.GetName().GetCString();
}

}  // namespace

TRateSelectionPage::TRateSelectionPage()
    : TVELLPage("RateSelectionBox"),
      ageCaption_(this, kAgeCaptionId),
      populationCaption_(this, kPopulationCaptionId),
      caseCaption_(this, kCaseCaptionId),
      editAge_(this, kEditAgeId),
      clearAge_(this, kClearAgeId),
      editPopulation_(this, kEditPopulationId),
      clearPopulation_(this, kClearPopulationId),
      editCase_(this, kEditCaseId),
      clearCase_(this, kClearCaseId),
      firstMatch_(this, kFirstMatchId),
      standardGroup_(this, kStandardGroupId),
      malignant_(this, kMalignantId),
      sex_(this, kSexId),
      knownAge_(this, kKnownAgeId),
      limitedUse_(this, kLimitedUseId) {
  // Each statement is tied to its edit box by id. The title is just a prefix here;
  // SetSearchCaptions completes it once the database's categories are known.
  age_.Init(this, "Selection - ", kAgeId, true, true, true);
  population_.Init(this, "Selection - ", kPopulationId, true, true, true);
  case_.Init(this, "Selection - ", kCaseId, true, true, true);
}

const TResponseTable& TRateSelectionPage::Table() {
  using P = TRateSelectionPage;
  // The table is built once, on the first call, and extends the inherited one. The first-match box
  // needs nothing but SetModified, because its state is read from the control at save time, while
  // the standard boxes also keep their state in standardSelections_. EN_CHANGE keeps the Clear
  // buttons in step with the text.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Command(kFirstMatchId, &P::SetModified), Command(kMalignantId, &P::CmMalignantBehavior),
       Command(kSexId, &P::CmMaleFemale), Command(kKnownAgeId, &P::CmKnownAge),
       Command(kLimitedUseId, &P::CmLimitedUse), Notify(kAgeId, EN_CHANGE, &P::UpdateClearButtons),
       Notify(kPopulationId, EN_CHANGE, &P::UpdateClearButtons), Notify(kCaseId, EN_CHANGE, &P::UpdateClearButtons),
       Command(kClearAgeId, &P::CmClearAge), Command(kClearPopulationId, &P::CmClearPopulation),
       Command(kClearCaseId, &P::CmClearCase), Command(kEditAgeId, &P::CmEditAge),
       Command(kEditPopulationId, &P::CmEditPopulation), Command(kEditCaseId, &P::CmEditCase)});
  return table;
}

TObSubsetUI& TRateSelectionPage::SubsetOf(int buttonId) {
  if (buttonId == kEditAgeId || buttonId == kClearAgeId) {
    return age_;
  }
  if (buttonId == kEditPopulationId || buttonId == kClearPopulationId) {
    return population_;
  }
  // Every id not tested above ends here, so a new statement needs its own test before this line.
  return case_;
}

bool TRateSelectionPage::LoadFromSession() {
  // This comes first because UpdateSelectionButtons can clear a statement further down and mark
  // the page modified; resetting at the end would lose that mark.
  ClearModified();
  TSession& session = *GetSession();
  standardSelections_ = static_cast<uint32_t>(session.IntParameter(kStandardParameter));
  // The malignant choice may be stored on its own as well as in the mask, and either is enough. A
  // stored mask of 0x400 with this parameter set becomes 0x404.
  if (session.GetParameter(kMalignantParameter) != 0) {
    standardSelections_ |= kMalignantBit;
  }
  ShowStandardSelections();
  // A database that has this variable gets the bit whatever the session stored.
  if (DatabaseHasVariable(kStandardSelections[kKnownAgeSelection].kind)) {
    standardSelections_ |= kKnownAgeBit;
  }
  const auto enabled = static_cast<uint32_t>(session.IntParameter(kEnabledParameter));
  for (const TStandardSelection& selection : kStandardSelections) {
    // A clear enabled bit means the selection was not offered when the session was stored, so its
    // absence from the stored mask is no choice of the user. If the open database cannot offer it
    // either, the bit is set in advance: a selection with bit 0x400 and an enabled mask of 0x44 is
    // then on should a later database have its variable.
    if ((enabled & selection.bit) == 0 && !DatabaseHasVariable(selection.kind)) {
      standardSelections_ |= selection.bit;
    }
  }
  for (const auto& [subset, type] : {std::pair{&age_, kAgeSelection}, std::pair{&population_, kPopulationSelection},
                                     std::pair{&case_, kCaseSelection}}) {
    const TSubset* stored = session.GetSubset(static_cast<int32_t>(type), 0);
    // A type with no stored subset gets empty texts, which also removes what an earlier load left
    // in the statement.
    subset->SetStatements(GetDatabase(), type, stored != nullptr ? stored->GetDisplay() : "",
                          stored != nullptr ? stored->GetStatement() : "", false);
  }
  VerifySelections();
  UpdateSelectionButtons();
  // UpdateSelectionButtons may just have stored kFirstMatchingRecord, so the parameter is read
  // again after it.
  firstMatch_.SetCheck(session.IntParameter(kSelectionTypeParameter) == kFirstMatchingRecord ? BF_CHECKED
                                                                                             : BF_UNCHECKED);
  UpdateClearButtons();
  SetSearchCaptions();
  return true;
}

bool TRateSelectionPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    // The old subsets go first, so that a statement the user has emptied does not survive in the
    // session.
    session.RemoveAllSubsets();
    TVarCounter counter;
    // One counter serves all three statements. In the next two lines the call stands left of && on
    // purpose: with stored first, one failure would skip saving the remaining statements.
    bool stored = SaveSubset(age_, counter);
    stored = SaveSubset(population_, counter) && stored;
    stored = SaveSubset(case_, counter) && stored;
    if (firstMatch_.GetCheck() == BF_CHECKED) {
      session.SetParameter(kSelectionTypeParameter, kFirstMatchingRecord);
      // Choosing the first record per person also switches this parameter off; the other branch
      // leaves it as it is.
      session.SetParameter(kSummaryFilesParameter, 0);
    } else {
      session.SetParameter(kSelectionTypeParameter, kAllMatches);
    }
    const uint32_t offered = OfferedStandardSelections();
    if ((standardSelections_ & offered & kMalignantBit) != 0) {
      session.SetParameter(kMalignantParameter, 1);
    }
    session.SetParameter(kEnabledParameter, offered);
    // Bits for selections the database cannot offer are dropped. With 0x444 selected and 0x440
    // offered, both parameters become 0x440, and the next load recognizes 0x4 as not offered
    // rather than as refused.
    session.SetParameter(kStandardParameter, standardSelections_ & offered);
    for (size_t n = 0; n < kStandardBoxes.size(); ++n) {
      // The position in kStandardBoxes doubles as the number of the selection, which is why the
      // order of that array matters.
      if (static_cast<TCheckBox*>(ChildWithId(kStandardBoxes[n]))->GetCheck() == BF_CHECKED) {
        CheckStandardSelectionSummaryFiles(n);
      }
    }
    return stored;
  } catch (const QmException& exception) {
    // The caller sees false both for an exception, which is shown here, and for a statement that
    // could not be stored.
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TRateSelectionPage::DatabaseChanged() {
  // The statements are verified against the new database before UpdateSelectionButtons clears
  // those that have no field left to select on.
  VerifySelections();
  UpdateSelectionButtons();
  ShowStandardSelections();
  SetSearchCaptions();
}

void TRateSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "Rate_Selection_Tab");
}

void TRateSelectionPage::ShowStandardSelections() {
  ShowStandardSelectionBoxes(kStandardBoxes, standardSelections_);
}

void TRateSelectionPage::UpdateClearButtons() {
  clearAge_.EnableWindow(age_.GetStatement().GetNumLines() > 0);
  clearPopulation_.EnableWindow(population_.GetStatement().GetNumLines() > 0);
  clearCase_.EnableWindow(case_.GetStatement().GetNumLines() > 0);
}

// Looks for one visible field of each sort and enables the Edit buttons to match. A sort with no
// field also loses its statement, as it could no longer be edited: a database with just age and
// population fields disables the case button and clears the case statement.
void TRateSelectionPage::UpdateSelectionButtons() {
  try {
    TObDatabase& database = *GetDatabase();
    bool ageField = false;
    bool populationField = false;
    bool otherField = false;
    // The scan ends early once all three sorts have been found.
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
      if (!present) {
        ClearSelection(clear);
      }
    }
    TSession& session = *GetSession();
    if (DatabaseHasVariable(kPersonIdKind)) {
      firstMatch_.EnableWindow(true);
      QmIniSection* section = GetDatabaseSection();
      // The database's setting turns the option on only where the session still says all matches,
      // and only if the session is unmodified or QuietStore is set. Storing the new value at once
      // also keeps the message from appearing again on the next call, which then finds
      // kFirstMatchingRecord.
      if ((session.GetParameter(kModifiedParameter) == 0 || QuietStore) && section != nullptr &&
          section->GetBool("SelectFirstMatchingRecord", false) &&
          session.IntParameter(kSelectionTypeParameter) == kAllMatches) {
        session.SetParameter(kSelectionTypeParameter, kFirstMatchingRecord);
        firstMatch_.Check();
        MessageBox(kFirstMatchTurnedOn, "Selection", MB_OK | MB_ICONEXCLAMATION);
      }
    } else {
      // Without a person id, records cannot be matched to a person, so the option is taken away.
      firstMatch_.Uncheck();
      firstMatch_.EnableWindow(false);
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TRateSelectionPage::SetSearchCaptions() {
  TObDatabase& database = *GetDatabase();
  std::string ageCategory;
  std::string populationCategory;
  bool otherField = false;
  // With no database chosen the texts stay empty, and all three captions become "Not Applicable".
  if (database.GetID() == 0) {
    MessageBox("ERROR:\n\nThe database must be selected before the selection.", "SetSearchCaptions",
               MB_OK | MB_ICONSTOP);
  } else {
    // Takes the category of the first visible age field and of the first visible population field.
    // A field whose category name is empty does not end the search, so a later one can still
    // supply the text.
    for (uint16_t n = 0;
         n < database.GetNumVariables() && (ageCategory.empty() || populationCategory.empty() || !otherField); ++n) {
      const QmField& field = database.GetFieldByNumber(n);
      if ((field.GetFlags(false) & kFieldHidden) != 0) {
        continue;
      }
      const char* name = JudgedName(field);
      const auto category = [&] {
        // Categories count from 1 but the names are looked up from 0: category 3 asks for name 2.
        // Category 0 wraps to 65535, and a null answer is turned into an empty text.
        const char* text = database.GetCategoryName(static_cast<uint16_t>(field.GetCategory() - 1));
        return std::string(text != nullptr ? text : "");
      };
      if (IsAgeVariable(name, nullptr)) {
        if (ageCategory.empty()) {
          ageCategory = category();
        }
      } else if (IsPopulationVariable(name, nullptr)) {
        if (populationCategory.empty()) {
          populationCategory = category();
        }
      } else {
        otherField = true;
      }
    }
  }
  // An age category named "Age" gives the caption "Age (Std Pop, Pop, Case Files)", and the
  // statement's title becomes the same text after "Selection - ".
  const std::string ageText = ageCategory.empty() ? "Not Applicable" : ageCategory + " (Std Pop, Pop, Case Files)";
  const std::string populationText =
      populationCategory.empty() ? "Not Applicable" : populationCategory + " (Pop, Case Files)";
  const std::string caseText = otherField ? "Other (Case Files)" : "Not Applicable";
  for (const auto& [caption, subset, text] :
       {std::tuple{&ageCaption_, &age_, &ageText}, std::tuple{&populationCaption_, &population_, &populationText},
        std::tuple{&caseCaption_, &case_, &caseText}}) {
    caption->SetText(*text);
    subset->SetTitle(("Selection - " + *text).c_str());
  }
}

bool TRateSelectionPage::VerifySelections() {
  return VerifySubsets({{&age_, "Age Selection"}, {&population_, "Pop/Case Selection"}, {&case_, "Case Selection"}});
}

bool TRateSelectionPage::FieldPasses(int buttonId, const char* name) {
  // A name passes for one button at most. One that meets both tests counts as age, the same
  // precedence as in UpdateSelectionButtons and SetSearchCaptions.
  const bool age = IsAgeVariable(name, nullptr);
  const bool population = IsPopulationVariable(name, nullptr);
  if (buttonId == kEditAgeId) {
    return age;
  }
  if (buttonId == kEditPopulationId) {
    if (!population || age) {
      return false;
    }
    // When the rates are meant for SIR, the database's year variable is kept out of the population
    // statement.
    return !IsRateForSIR() || GetDatabase()->GetDatabaseKey("Yearvar", false) != name;
  }
  return !population && !age;
}

void TRateSelectionPage::EditSelection(int buttonId) {
  const TWaitCursor wait;
  try {
    TObDatabase& database = *GetDatabase();
    std::string refusal;
    // Rates for SIR allow no age statement at all; the text is prepared here and shown below in
    // place of the editor.
    if (buttonId == kEditAgeId && IsRateForSIR()) {
      refusal = std::string(database.GetDatabaseKey("Agevar", false).GetCString()) +
                "\ncannot be used for selection when creating MPSIR Referent Rates.";
    }
    if (database.GetID() == 0) {
      MessageBox("ERROR:\n\nThe database must be selected before the selection.", "Edit Selection",
                 MB_OK | MB_ICONSTOP);
      return;
    }
    // The editor may raise: the hidden marks go back on every path, so that later conversions do not refuse
    // statements on the fields hidden for the editor.
    const THiddenFieldsScope keep(database, "", 0);
    // Must follow the creation of keep, which has to record the marks as they were. The lambda
    // judges each field for the button pressed, so the editor opens with the unsuitable ones
    // hidden.
    HideFieldsFailing([this, buttonId](const QmField*, const char* name) { return FieldPasses(buttonId, name); },
                      true);
    if (!refusal.empty()) {
      MessageBox(refusal, "MPSIR Rate Selections", MB_OK | MB_ICONEXCLAMATION);
    } else if (SubsetOf(buttonId).Edit()) {
      SetModified();
      UpdateClearButtons();
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

// UpdateSelectionButtons calls this as well as the Clear buttons, so loading a session or changing
// the database can mark the page modified.
void TRateSelectionPage::ClearSelection(int buttonId) {
  SubsetOf(buttonId).Clear();
  SetModified();
  UpdateClearButtons();
}

void TRateSelectionPage::CmMalignantBehavior() {
  // The second argument is the selection's number, not its bit; the mask is passed so that it
  // follows the box.
  ToggleStandardSelection(standardSelections_, kMalignantSelection);
}

void TRateSelectionPage::CmMaleFemale() {
  ToggleStandardSelection(standardSelections_, kSexSelection);
}

void TRateSelectionPage::CmKnownAge() {
  ToggleStandardSelection(standardSelections_, kKnownAgeSelection);
}

void TRateSelectionPage::CmLimitedUse() {
  ToggleStandardSelection(standardSelections_, kLimitedUseSelection);
}

void TRateSelectionPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the child controls have windows, and there is nothing to
  // place then.
  if (!editAge_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int v = LayoutMetrics.smallGap;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Window rectangles are in screen coordinates, while the controls are placed in client ones, so
  // the corner is converted before use.
  TRect group = standardGroup_.GetWindowRect();
  TPoint below{group.left, group.bottom};
  ScreenToClient(below);
  const int firstMatchHeight = firstMatch_.GetWindowRect().Height();
  const int captionHeight = ageCaption_.GetWindowRect().Height();
  // The height between the group box and the first-match line is split evenly among the
  // statements. With a height of 400, below.y 60, a first-match height of 16 and a margin of 8,
  // available is 308 and block 102; the division drops the remainder.
  const int available = size.cy - below.y - firstMatchHeight - 2 * m;
  const int block = available / 3;
  const int right = size.cx - m - bw;
  int top = below.y + v;
  const std::array<std::array<int, 4>, 3> blocks = {
      {{kAgeCaptionId, kAgeId, kEditAgeId, kClearAgeId},
       {kPopulationCaptionId, kPopulationId, kEditPopulationId, kClearPopulationId},
       {kCaseCaptionId, kCaseId, kEditCaseId, kClearCaseId}}};
  for (const auto& ids : blocks) {
    ChildWithId(ids[0])->SetWindowPos(nullptr, m, top, right - 2 * m, captionHeight, flags);
    // The box ends one small gap before the buttons, and its height never falls below that of a
    // button, even when block is tiny or negative.
    ChildWithId(ids[1])->SetWindowPos(nullptr, m, top + captionHeight, right - v - m,
                                      std::max(block - captionHeight - v, bh), flags);
    ChildWithId(ids[2])->SetWindowPos(nullptr, right, top + captionHeight, bw, bh, flags);
    ChildWithId(ids[3])->SetWindowPos(nullptr, right, top + captionHeight + bh + v, bw, bh, flags);
    top += block;
  }
  // Anchored to the bottom edge instead of to the blocks, and it keeps its own width.
  firstMatch_.SetWindowPos(nullptr, m, size.cy - m - firstMatchHeight, firstMatch_.GetWindowRect().Width(),
                           firstMatchHeight, flags);
}
