// The MP-SIR Table page's stores: the axes' variables, the calculated time and event variables with their
// groupings, and the case listing's columns and sort variables with the variables a run needs.
#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_events_page.h"
#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/variable_values.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"

namespace {

constexpr const char* kClass = "TSIRTablePage";
constexpr int32_t kCaseListing = 1;
constexpr int32_t kFrequencies = 2;

struct TGrouping {
  const char* label;
  const char* value;
};

}  // namespace

bool TSIRTablePage::SaveAxis(int32_t code, TTableAxisListBox& tree, const char* axis) try {
  TObDatabase& database = *GetDatabase();
  const bool prefixed = &tree == &GetFrequencyAxes();
  bool stored = true;
  for (int n = 0; n < tree.GetCount(axis); ++n) {
    const std::string name = tree.GetVariable(axis, n);
    QmString bare(name.c_str());
    int32_t recordType = 0;
    if (prefixed) {
      ConvertVarPrefix(bare, recordType, true);
    }
    const QmField* field = database.GetFieldByName(bare.GetCString(), false, false);
    if (field != nullptr && (field->GetFlags(false) & kFieldHidden) != 0) {
      const std::string base = field->GetName().GetCString();
      if (name == "Selected Events") {
        stored = SaveSelectedEventsVariable(code, name.c_str(), base.c_str()) && stored;
      } else if (name == "Event Number" || name == "Reason for Exit" || name == "Total Number of Events") {
        stored = SaveEventListVariable(code, name.c_str(), base.c_str()) && stored;
      } else {
        stored = SaveTimeVariable(code, name.c_str(), base.c_str()) && stored;
      }
    } else {
      stored =
          AddDimensionVariable(name.c_str(), code, prefixed ? TSessionVar::kNotSpecified : TSessionVar::kNotSpecial,
                               true, true, prefixed) &&
          stored;
    }
  }
  return stored;
} catch (QmException& exception) {
  exception.AddCallpath("SaveAxis()", kClass);
  throw;
}

bool TSIRTablePage::SaveTimeVariable(int32_t code, const char* name, const char* base) {
  TSessionVar variable(base, code, 0, TSessionVar::kNotSpecial);
  variable.SetName(name);
  variable.SetOrigin(TSessionVar::kCalculated);
  const std::shared_ptr<QmFormat> format = GetDatabase()->GetFormat(name);
  if (format != nullptr && format->GetNumLines() > 0) {
    auto* dialog = dynamic_cast<TSIRDialog*>(GetSessionDialog());
    if (TSIRParametersPage* parameters = dialog != nullptr ? dialog->GetParametersPage() : nullptr;
        parameters != nullptr) {
      int64_t lo = 0;
      int64_t hi = 0;
      parameters->GetIntervalRange(name, lo, hi);
      variable.SetMaxValue(static_cast<int32_t>(hi));
    }
    for (int32_t i = 0; i < format->GetNumLines(); ++i) {
      variable.AddFormat(format->GetLine(i).GetLabel(), format->GetLine(i).GetValue(), nullptr);
    }
  }
  GetSession()->AddVariable(variable);
  return true;
}

bool TSIRTablePage::SaveEventListVariable(int32_t code, const char* name, const char* base) {
  TSession& session = *GetSession();
  const int32_t output = session.IntParameter(mpsir_parameters::kOutputTableType);
  const bool listing = output == kCaseListing;
  const auto set = [&session](int32_t parameter) { return session.GetParameter(parameter) != 0; };
  std::vector<std::pair<std::string, std::string>> groupings;
  auto largest = static_cast<int32_t>(variable_values::kEventListMaximum);
  const std::string variable = name;
  if (variable == "Event Number") {
    if (output != kFrequencies) {
      groupings = {{" ", "253"},
                   {"Not an Event", "250"},
                   {"Prior to Index", "251"},
                   {"Index Record", "252"},
                   {"Index/Event Record", "254"}};
    } else {
      if (set(mpsir_parameters::kPriorRecordsForFrequency) || set(mpsir_parameters::kNonEventRecordsForFrequency)) {
        groupings.emplace_back("Not an Event", "0");
      }
      for (const QmString& piece : SplitText(session.GetSpecialString(special_strings::kMpSirFrequencyEventVar), ',')) {
        const std::string text = piece.GetCString();
        if (text.empty()) {
          continue;
        }
        const size_t dash = text.find('-');
        const long first = std::strtol(text.c_str(), nullptr, 10);
        if (dash != std::string::npos) {
          const std::string range =
              std::to_string(first) + "-" + std::to_string(std::strtol(text.c_str() + dash + 1, nullptr, 10));
          groupings.emplace_back("Events " + range, range);
        } else if (text.back() == '+') {
          groupings.emplace_back("Events " + std::to_string(first) + "+", std::to_string(first) + "-50");
        } else {
          groupings.emplace_back("Event " + std::to_string(first), std::to_string(first));
        }
      }
    }
  } else if (variable == "Reason for Exit") {
    largest = static_cast<int32_t>(variable_values::kLargestExitReason);
    if (listing) {
      groupings.emplace_back(" ", "0");
    }
    groupings.insert(groupings.end(),
                     {{"Lost to Follow-up", "1"}, {"Death", "2"}, {"Death (Non-Event)", "7"}, {"End of Study", "3"}});
    if (listing) {
      groupings.insert(groupings.end(), {{"Event Checked for Display", "4"}, {"Any Event in Rate File", "5"}});
    } else if (!set(mpsir_parameters::kMultipleOutcome)) {
      groupings.emplace_back(
          set(mpsir_parameters::kExitAtEvent) ? "Event Checked for Display" : "Any Event in Rate File",
          set(mpsir_parameters::kExitAtEvent) ? "4" : "5");
    }
    if (listing || set(mpsir_parameters::kStopAtMatchingRecord) || set(mpsir_parameters::kStopAtMalignantTumor)) {
      groupings.emplace_back("Early Exit Point", "6");
    }
  } else {
    largest = static_cast<int32_t>(variable_values::kLargestEventCount);
    groupings.emplace_back("0", "0");
    if (GetDatabase()->IsEventDateSeparate()) {
      groupings.emplace_back("1", "1-50");
    } else {
      groupings.insert(groupings.end(), {{"1", "1"}, {"2", "2"}, {"3+", "3-50"}});
    }
  }
  TSessionVar result(base, code, largest, TSessionVar::kNotSpecial);
  result.SetName(name);
  result.SetOrigin(TSessionVar::kCalculated);
  for (const auto& [label, value] : groupings) {
    result.AddFormat(label.c_str(), value.c_str(), nullptr);
  }
  session.AddVariable(result);
  return true;
}

bool TSIRTablePage::SaveSelectedEventsVariable(int32_t code, const char* name, const char* base) {
  TSession& session = *GetSession();
  TSessionVar result(base, code, 0, TSessionVar::kNotSpecial);
  result.SetName(name);
  result.SetOrigin(TSessionVar::kCalculated);
  bool stored = true;
  TObRatebase* ratebase = GetDatabase()->GetRatebase();
  QmString eventName;
  session.GetSpecialVariable(special_strings::kMpSirEventVar, eventName);
  const TSessionVar* event = nullptr;
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetType() == TSessionVar::kMpSirEvent) {
      event = variable.get();
      break;
    }
  }
  if (ratebase != nullptr && !eventName.IsEmpty() && event != nullptr) {
    const std::string rateName = WithoutEventSuffix(eventName.GetCString());
    const std::shared_ptr<QmFormat> format = ratebase->GetFormat(rateName.c_str());
    if (format == nullptr) {
      stored = false;
    } else {
      QmSet* events = event->GetEvents();
      for (int32_t k = 0; k < event->GetNumFormats(); ++k) {
        if (events != nullptr && k < events->GetNumRecords() && events->GetIsInSet(k + 1)) {
          result.AddFormatCopy(*event->GetFormat(k));
        }
      }
      int32_t largest = 0;
      format->GetMaxValue(&largest, 'I');
      result.SetMaxValue(largest + 1);
      if (session.IntParameter(mpsir_parameters::kOutputTableType) == kFrequencies) {
        result.AddFormat("Not an Event", std::to_string(largest + 1).c_str(), nullptr);
      }
    }
  }
  session.AddVariable(result);
  return stored;
}

bool TSIRTablePage::SaveCaseListVariables() try {
  TListBox& sort = GetSortList();
  for (int n = 0; n < sort.GetCount(); ++n) {
    if (!AddDimensionVariable(sort.GetString(n).c_str(), TSessionVar::kCaseListingSpecial, TSessionVar::kNotSpecial,
                              true, true, true)) {
      return false;
    }
  }
  TListBox& columns = GetColumnList();
  for (int n = 0; n < columns.GetCount(); ++n) {
    if (!AddDimensionVariable(columns.GetString(n).c_str(), TSessionVar::kCaseListingSpecial, TSessionVar::kNotSpecial,
                              true, true, false)) {
      return false;
    }
  }
  const TVELLDialog* dialog = GetSessionDialog();
  if (dialog == nullptr || !dialog->IsStoringForRun() || GetDatabase()->GetRatebase() == nullptr) {
    return true;
  }
  // The variables the calculation needs, in the copy stored for a run only.
  TSession& session = *GetSession();
  bool stored = AddSpecialVariables(special_strings::kPersonIdVars, TSessionVar::kCaseListing, false, true) &&
                AddSpecialVariables(special_strings::kRecordOrderVar, TSessionVar::kCaseListing, false, false);
  std::vector<int32_t> listed = {special_strings::kAgeInYearsVar, special_strings::kVitalStatusVar,
                                 special_strings::kBeginMonthVar, special_strings::kBeginYearVar};
  if (session.GetParameter(mpsir_parameters::kEventOnIndexRecord) != 0) {
    listed.insert(listed.end(), {special_strings::kMpSirEventMonthVar, special_strings::kMpSirEventYearVar});
  }
  listed.insert(listed.end(), {special_strings::kEndMonthVar, special_strings::kEndYearVar});
  for (const int32_t index : listed) {
    stored = AddSpecialVariables(index, TSessionVar::kCaseListing, false, false) && stored;
  }
  const auto present = [&session](const char* name) { return session.GetVariable(name) != nullptr; };
  if (!present("Selected Events")) {
    stored = SaveSelectedEventsVariable(TSessionVar::kNotApplicable, "Selected Events", "Selected Events") && stored;
  }
  for (const char* name : {"Event Number", "Reason for Exit"}) {
    if (!present(name)) {
      stored = SaveEventListVariable(TSessionVar::kCaseListing, name, name) && stored;
    }
  }
  for (const char* name : {"Sequence Number (Calculated)", "Age at Event in Months (Calculated)",
                           "Months Since Index (Calculated)", "Person Time Years (Calculated)"}) {
    if (!present(name)) {
      AddCalculatedListingVariable(special_strings::kAgeInYearsVar, name,
                                   std::string(name) == "Person Time Years (Calculated)", nullptr);
    }
  }
  return stored;
} catch (QmException& exception) {
  exception.AddCallpath("SaveCaseListVariables()", kClass);
  throw;
}
