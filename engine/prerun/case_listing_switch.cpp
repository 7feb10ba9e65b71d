#include "engine/prerun/case_listing_switch.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/minimum_cases.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"

namespace {

constexpr const char* kClass = "CaseListingSwitch";
// A field's type letter of a stored number.
constexpr char kStoredNumber = 'N';
constexpr int32_t kSirTables = 0;

// The database key that holds the kind's case listing off; none for a kind without the switch.
const char* DisablingKey(int32_t sessionType) {
  switch (sessionType) {
    case TSession::kSurvival:
      return "DisableSurvivalCaseList";
    case TSession::kMpSir:
      return "DisableMPSIRCaseList";
    default:
      return nullptr;
  }
}

// The survival session's table variables only a listing takes, in the order the Table page removes them: each axis
// (page, row, column) from its last variable up.
std::vector<const TSessionVar*> ListingOnlyTableVariables(const TSession& session, TObDatabase& database) {
  std::vector<const TSessionVar*> variables;
  for (const int32_t dimension : {TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn}) {
    for (auto level = static_cast<int16_t>(session.GetNumVariablesInDimension(dimension) - 1); level >= 0; --level) {
      const TSessionVar* variable = session.GetVariableAt(dimension, level);
      const QmField* field = variable != nullptr ? database.GetFieldByName(variable->GetName(), false, false) : nullptr;
      if (field != nullptr && IsListingOnlyField(*field)) {
        variables.push_back(variable);
      }
    }
  }
  return variables;
}

void SwitchSurvivalListingOff(TSession& session, TObDatabase& database) {
  namespace sp = survival_parameters;
  const std::vector<const TSessionVar*> tableOnly = ListingOnlyTableVariables(session, database);
  for (int32_t index = session.GetNumVariables() - 1; index >= 0; --index) {
    const TSessionVar* variable = session.GetVariables()[static_cast<size_t>(index)].get();
    if (variable->GetDimension() == TSessionVar::kCaseListing ||
        std::find(tableOnly.begin(), tableOnly.end(), variable) != tableOnly.end()) {
      session.RemoveVariableFromItsDimension(index);
    }
  }
  session.SetParameter(sp::kCaseListing, 0);
  for (const int32_t parameter : {sp::kStandardLifeTable, sp::kCumulativeSummary, sp::kZerothInterval,
                                  sp::kZTestInterval, sp::kPeriodDetail, sp::kSePercentageOn}) {
    session.SetParameter(parameter, 0);
  }
  session.SetInterval("");
  session.SetParameter(sp::kAdjustOverOne, 1);
  session.SetParameter(sp::kAdjustIncreasing, 1);
  session.SetParameter(sp::kSuppressUnderMinimum, DatabaseSurvivalMinCases(database) != 0 ? 1 : 0);
}

}  // namespace

bool CaseListingAllowed(int32_t sessionType, TObDatabase& database) try {
  const char* key = DisablingKey(sessionType);
  return key == nullptr || !database.GetSection().GetBool(key, false);
}
QM_TRAIL("CaseListingAllowed()", kClass)

bool IsListingOnlyField(const QmField& field) {
  return field.GetType() == kStoredNumber && (field.GetFlags(false) & kFieldMerged) == 0;
}

void SwitchCaseListingOff(TSession& session, TObDatabase& database) try {
  if (session.GetSessionType() == TSession::kSurvival) {
    SwitchSurvivalListingOff(session, database);
  } else if (session.GetSessionType() == TSession::kMpSir) {
    session.SetParameter(mpsir_parameters::kOutputTableType, kSirTables);
    session.SetParameter(mpsir_parameters::kLimitToEvents, 0);
  }
}
QM_TRAIL("SwitchCaseListingOff()", kClass)

void CompleteCaseListingAllowed(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  const int32_t type = session.GetSessionType();
  if (session.IsCaseListing() == 0 || CaseListingAllowed(type, database)) {
    return;
  }
  const int32_t parameter =
      type == TSession::kSurvival ? survival_parameters::kCaseListing : mpsir_parameters::kOutputTableType;
  TPreRunBox notice = pre_run::Box(
      TPreRunBox::TForm::kAlert, TRefusedSetting::kNone,
      "ALERT:\n\nThis database does not allow case listings.\n\nThe session's case listing is switched off.",
      {pre_run::ParameterPlace(session, parameter), pre_run::DatabasePlace(database, DisablingKey(type))});
  notice.caption = "Case Listing";
  answers.Tell(notice);
  if (type == TSession::kSurvival) {
    TVarCounter removed;
    std::vector<TSessionPlace> places;
    for (const TSessionVar* variable : ListingOnlyTableVariables(session, database)) {
      const std::string axis(session_text::ListEntryOf(session_text::kDimensions, variable->GetDimension()));
      removed.AddVariableInfo(variable->GetName(), nullptr, axis.c_str(), nullptr, nullptr, false);
      places.push_back(pre_run::VariablePlace(session, *variable, session_text::kVariableKeys.dimension));
    }
    if (removed.GetNumVariables() > 0) {
      TPreRunBox box = pre_run::ReportBox(
          removed,
          "<F> <v>:", "can be used for Case Listings, but will be removed from the table\nwhen producing statistics.",
          pre_run::kOkReport, false, TRefusedSetting::kNone, std::move(places));
      box.caption = "Case Listing Variables";
      answers.Tell(box);
    }
  }
  SwitchCaseListingOff(session, database);
}
QM_TRAIL("CompleteCaseListingAllowed()", kClass)
