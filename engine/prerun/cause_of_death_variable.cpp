#include "engine/prerun/cause_of_death_variable.h"

#include <cstdint>
#include <memory>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/survival_parameters.h"
#include "engine/subset/database_variable.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"

namespace {

constexpr const char* kClass = "CauseOfDeathVariable";

// A refusal of the definition of the name, as the page's store shows it.
bool RefuseDefinition(TPreRunAnswers& answers, const TSession& session, const std::string& text, const char* caption) {
  TPreRunBox box = pre_run::Box(TPreRunBox::TForm::kStop, TRefusedSetting::kStatistic, text,
                                {pre_run::ParameterPlace(session, session_parameters::kStatistic)});
  box.caption = caption;
  return pre_run::Refused(answers, box);
}

}  // namespace

bool IsCauseOfDeathStatistic(int32_t statistic) {
  return statistic == statistic_codes::kCauseSpecificSurvival ||
         statistic == statistic_codes::kCauseSpecificProbSurvival;
}

std::vector<std::string> CauseOfDeathDefinitions(TObDatabase& database) try {
  std::vector<std::string> definitions;
  if (!database.HasSpecialVar(special_variable::kCauseOfDeath, false)) {
    return definitions;
  }
  for (uint16_t number = 0; number < database.GetNumVariables(); ++number) {
    const QmField& field = database.GetFieldByNumber(number);
    if ((field.GetFlags(false) & kFieldCauseOfDeath) != 0) {
      definitions.emplace_back(field.GetName().GetCString());
    }
  }
  return definitions;
}
QM_TRAIL("CauseOfDeathDefinitions()", kClass)

bool AddCauseOfDeathVariable(TSession& session, TObDatabase& database, const std::string& name, TPreRunAnswers& answers,
                             TWindow* window) try {
  if (database.GetFormat(name.c_str()) == nullptr) {
    return RefuseDefinition(answers, session,
                            "ERROR:\n\nUnable to locate format '" + name + "'.\n\nThe session could not be saved.",
                            "Save");
  }
  return AddSpecialVariable(database, session, name.c_str(), nullptr, TSessionVar::kCauseOfDeath, window);
}
QM_TRAIL("AddCauseOfDeathVariable()", kClass)

TUnknownCause UnknownCauseShown(const TSession& session, TObDatabase& database) {
  if (!IsCauseOfDeathStatistic(session.GetStatistic()) ||
      session.GetVariableOfType(TSessionVar::kCauseOfDeath) == nullptr ||
      database.GetSectionValue("UnknownCODSelect").IsEmpty()) {
    return TUnknownCause::kNone;
  }
  if (session.GetParameter(survival_parameters::kExcludeUnknownCause) != 0) {
    return TUnknownCause::kExclude;
  }
  if (session.GetParameter(survival_parameters::kCensorUnknownCause) != 0) {
    return TUnknownCause::kCensored;
  }
  return session.GetParameter(survival_parameters::kIncludeOtherCause) != 0 &&
                 session.GetStatistic() == statistic_codes::kCauseSpecificProbSurvival
             ? TUnknownCause::kDeadOfOthers
             : TUnknownCause::kDead;
}

void StoreUnknownCause(TSession& session, TUnknownCause treatment) {
  session.SetParameter(survival_parameters::kExcludeUnknownCause, treatment == TUnknownCause::kExclude ? 1 : 0);
  session.SetParameter(survival_parameters::kCensorUnknownCause, treatment == TUnknownCause::kCensored ? 1 : 0);
  session.SetParameter(survival_parameters::kIncludeOtherCause, treatment == TUnknownCause::kDeadOfOthers ? 1 : 0);
}

void SetUnknownCauseSelection(TSession& session, TObDatabase& database) try {
  const QmString unknown = database.GetSectionValue("UnknownCODSelect");
  const int32_t held = session.GetNumSubsets(TSubset::kUnknownCod);
  if (held == (unknown.IsEmpty() ? 0 : 1) &&
      (held == 0 || (unknown == session.GetSubset(TSubset::kUnknownCod, 0)->GetStatement() &&
                     unknown == session.GetSubset(TSubset::kUnknownCod, 0)->GetDisplay()))) {
    return;
  }
  // The other subsets stay the objects they are, after the database's selection of the unknown causes.
  for (int32_t n = session.GetNumSubsets(TSubset::kAny); n-- > 0;) {
    if (session.GetSubset(TSubset::kAny, n)->GetType() == TSubset::kUnknownCod) {
      session.RemoveSubset(n);
    }
  }
  if (!unknown.IsEmpty()) {
    session.InsertSubset(0, TSubset(unknown.GetCString(), unknown.GetCString(), TSubset::kUnknownCod));
  }
}
QM_TRAIL("SetUnknownCauseSelection()", kClass)

bool CompleteCauseOfDeath(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  SetUnknownCauseSelection(session, database);
  if (IsCauseOfDeathStatistic(session.GetStatistic()) &&
      session.GetVariableOfType(TSessionVar::kCauseOfDeath) == nullptr) {
    const std::vector<std::string> definitions = CauseOfDeathDefinitions(database);
    if (!definitions.empty() && !AddCauseOfDeathVariable(session, database, definitions.front(), answers)) {
      if (database.GetFormat(definitions.front().c_str()) == nullptr) {
        return false;
      }
      QmException::ThrowFormatted("The groupings of the merged variable \"%s\" are not valid for the database", kClass,
                                  definitions.front().c_str());
    }
  }
  StoreUnknownCause(session, UnknownCauseShown(session, database));
  return true;
}
QM_TRAIL("CompleteCauseOfDeath()", kClass)
