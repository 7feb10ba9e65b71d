// The rules of rates made for MP-SIR referent use: no population that can change for a person, population variables
// without overlapping groupings and each base once, one non-population variable of two groupings at least, no hidden
// statistics, the population age and year on the table (asked), and the preparation of the non-population variable.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/calculations/run_preparation.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/rate_pre_run_lists.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"

namespace rate_pre_run {

namespace {

using TForm = TPreRunBox::TForm;
constexpr auto& kKeys = session_text::kVariableKeys;
// The most groupings the non-population variable may have once widened.
constexpr int32_t kMaxMpSirFormats = 2000;

TPreRunBox ModeReport(const TSession& session, TPlacedList& placed, const char* heading, const char* trailer,
                      TRefusedSetting setting) {
  // The places are copied, so the mode's place goes to the box only and the collected list stays
  // as it was.
  std::vector<TSessionPlace> places = placed.places;
  places.push_back(ModePlace(session));
  return pre_run::ReportBox(placed.list, heading, trailer, pre_run::kOkReport, false, setting, std::move(places));
}

// The base variable of a user's regrouping whose base the session does not hold: the base field with the database's
// groupings and conversion; none otherwise.
std::optional<TSessionVar> DatabaseBaseVariable(const TSession& session, TObDatabase& database,
                                                const TSessionVar& variable) {
  std::optional<TSessionVar> base;
  if (variable.GetOrigin() != TSessionVar::kUser || session.GetVariable(variable.GetBaseName()) != nullptr) {
    return base;
  }
  const std::shared_ptr<QmFormat> format = database.GetFormat(variable.GetBaseName());
  // Without a format there are no groupings to build a base from; the empty result reaches the
  // preparation as a null pointer.
  if (format == nullptr) {
    return base;
  }
  base.emplace(variable.GetBaseName());
  if (const QmField* field = database.GetFieldByName(variable.GetBaseName(), false, false)) {
    base->SetConversion(field->GetUserDefined().GetCString());
  }
  for (int32_t i = 0; i < format->GetNumLines(); ++i) {
    const QmFormatLine& line = format->GetLine(i);
    base->AddFormat(line.GetLabel(), line.GetValue(), line.GetLabel());
  }
  return base;
}

// The non-population variable made fit for referent use; refused when it grows past 2000 groupings. A session that
// holds its preparation already (special string 37 set, as a file written of a run's session holds it) keeps it.
bool PrepareNonPopulationVariable(TSession& session, TObDatabase& database, const TSessionVar& variable,
                                  TPreRunAnswers& answers) {
  if (*session.GetSpecialString(special_strings::kMpSirEventVar) != '\0') {
    return true;
  }
  const std::optional<TSessionVar> base = DatabaseBaseVariable(session, database, variable);
  // The name is copied before the preparation, because the refusal below looks the variable up
  // again by it rather than using the reference it was passed.
  const std::string name = variable.GetName();
  // The preparation works on the session itself and answers with the number of groupings; exactly
  // 2000 still passes, 2001 is refused.
  if (PrepareMPSIRVariable(session, name.c_str(), base ? &*base : nullptr) <= kMaxMpSirFormats) {
    return true;
  }
  const TSessionVar& widened = *session.GetVariable(name.c_str());
  return pre_run::Refused(
      answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                            "ALERT:\n\nThe following (non-population) variable:\n\n" + name +
                                "\n\nwill contain over 2000 formats when ungrouped values are added.\nThe resulting "
                                "matrix will be too large to use for MP-SIR analyses.\n\nUse a merged variable to "
                                "create desired groupings.\n",
                            {pre_run::VariablePlace(session, widened, "Value1"), ModePlace(session)}));
}

// The refusals of the non-population variable, then its preparation.
bool CheckNonPopulationVariable(TSession& session, TObDatabase& database, const TRateLists& lists,
                                TPreRunAnswers& answers) {
  // Entry 0 is the only one: CheckMpSirRules has already refused an empty list and a list of more
  // than one.
  const TSessionVar* variable = session.GetVariable(lists.nonPopulation.list.GetVariableName(0).GetCString());
  // A name the session does not hold leaves nothing to judge or prepare, so the run is not stopped
  // here.
  if (variable == nullptr) {
    return true;
  }
  const std::string head = std::string("\n\n") + variable->GetName() + "\n\n";
  const bool merged = variable->GetOrigin() == TSessionVar::kMerged;
  // Each refusal below points at the table setting and ends its places with the mode's parameter,
  // after the places of the variable itself.
  const auto refuse = [&](const std::string& text, std::vector<TSessionPlace> places) {
    places.push_back(ModePlace(session));
    return pre_run::Refused(answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kTable, text, std::move(places)));
  };
  // The groupings are counted before the preparation, which can add more. A variable with one
  // grouping would otherwise be judged by the widened count and not by what the table defines.
  if (variable->GetNumFormats() < 2) {
    return refuse("ALERT:\n\nThe following non-population variable:" + head +
                      "has only one grouping.  At least two groupings\nare required for use in MP-SIR analyses.\n",
                  {pre_run::VariablePlace(session, *variable, "Value1")});
  }
  // The "other" grouping stops a merged variable only; a variable of any other origin goes on to
  // the preparation with its setting unread.
  if (merged && variable->GetAddOther()) {
    return refuse("ALERT:\n\nThe following non-population variable:" + head +
                      "is a merged variable and has the \"Other\" grouping,\ntherefore it cannot be used in MP-SIR "
                      "analyses.\n",
                  {pre_run::VariablePlace(session, *variable, kKeys.origin),
                   pre_run::VariablePlace(session, *variable, "AddOther")});
  }
  // The flag is gathered over all merged variables on the table, but each of them is also in the
  // non-population list. As that list has one entry here, the flag can only concern this variable.
  if (merged && lists.mergedHasPopulation) {
    return refuse("ALERT:\n\nThe following merged (non-population) variable:" + head +
                      "contains a population variable,\ntherefore it cannot be used in MP-SIR analyses.\n",
                  {pre_run::VariablePlace(session, *variable, kKeys.origin)});
  }
  return PrepareNonPopulationVariable(session, database, *variable, answers);
}

}  // namespace

// Runs the rules one after another, and the first refusal ends them. The lists must come from
// CollectRateVariables run in the MP-SIR mode, since it fills the overlap, base and non-population
// lists in that mode only. The order matters: the number of non-population variables is settled
// before entry 0 is read, and the preparation, which changes the session, comes after every other
// rule has passed.
bool CheckMpSirRules(TSession& session, TObDatabase& database, TRateLists& lists, TPreRunAnswers& answers) {
  // These fields come from the statements of both subsets as well as from the table, so a
  // selection alone can cause this refusal.
  if (lists.referent.list.GetNumVariables() > 0) {
    return pre_run::Refused(
        answers, ModeReport(session, lists.referent, "<F> <v>:",
                            "<b> based on <a>population <v> that can change for a person\nand can not be used when "
                            "producing MP-SIR compatible rates.",
                            TRefusedSetting::kNone));
  }
  if (lists.overlap.list.GetNumVariables() > 0) {
    return pre_run::Refused(
        answers, ModeReport(session, lists.overlap, "<F> <v>:",
                            "<b> <a>population <v> with overlapping groupings.\n\nWhen producing MP-SIR compatible "
                            "rates, population\nvariables can not have overlapping groupings.\n",
                            TRefusedSetting::kNone));
  }
  // The list is judged twice: more than one variable is refused by naming them, none by naming the
  // mode, and only exactly one goes on.
  const int16_t nonPopulation = lists.nonPopulation.list.GetNumVariables();
  if (nonPopulation > 1) {
    return pre_run::Refused(
        answers, ModeReport(session, lists.nonPopulation, "<F> <v>:",
                            "are not population variables.\n\n\nWhen producing MP-SIR compatible rates,\nthere must "
                            "be only one non-population variable.",
                            TRefusedSetting::kTable));
  }
  if (nonPopulation == 0) {
    // The session holds no such variable to name: the mode's parameter is what asks for one.
    return pre_run::Refused(answers, pre_run::Box(TForm::kAlert, TRefusedSetting::kTable,
                                                  "ALERT:\n\nNo non-population variables have been specified.\nWhen "
                                                  "producing MP-SIR compatible rates,\none non-population variable "
                                                  "is required.\n",
                                                  {ModePlace(session)}));
  }
  // The base list holds every population base on the table, so its length says nothing. Only an
  // entry marked as rejected was met a second time: two variables on one base leave one entry,
  // rejected.
  if (lists.base.list.GetNumRejected() > 0) {
    return pre_run::Refused(
        answers, ModeReport(session, lists.base, "<F> base <v> <b> in the table more than once:",
                            "\nWhen producing MP-SIR compatible rates, a base variable\ncan not be used more than "
                            "once in the table.",
                            TRefusedSetting::kTable));
  }
  // CheckHiding has already refused a minimum below the database's own. A database that requires
  // more than zero cases therefore admits no rates in this mode.
  if (session.GetParameter(rate_parameters::kMinCasesForRate) > 0) {
    return pre_run::Refused(
        answers,
        pre_run::Box(TForm::kAlert, TRefusedSetting::kNone,
                     "ALERT:\n\nWhen producing MP-SIR compatible rates,\nyou can not hide any statistics.",
                     {pre_run::ParameterPlace(session, rate_parameters::kMinCasesForRate), ModePlace(session)}));
  }
  // A missing age or year is asked about, not refused. If only one is missing the text reads "is",
  // if both are missing it reads "are", and a line is added for each missing one.
  if (!lists.ageInTable || !lists.yearInTable) {
    std::string text = "ALERT:\n\nThe following ";
    text += lists.ageInTable || lists.yearInTable ? "is" : "are";
    text += " not in the table:\n\n";
    if (!lists.ageInTable) {
      text += "\tPopulation Age Variable\n";
    }
    if (!lists.yearInTable) {
      text += "\tPopulation Year Variable\n";
    }
    text +=
        "\nWhen producing MP-SIR compatible rates, it is\nrecommended that the population Age variable\nand Year "
        "variable be included in the table.\nWould you like to run anyway?";
    // A No ends the checks here, before the preparation has touched the non-population variable.
    if (!answers.Ask(pre_run::Box(TForm::kQuestion, TRefusedSetting::kTable, text, {ModePlace(session)}))) {
      return false;
    }
  }
  return CheckNonPopulationVariable(session, database, lists, answers);
}

}  // namespace rate_pre_run
