/*
 * Decides whether a printout lists the user-defined variables of a session: it estimates their
 * length, asks only when the estimate is long, and can switch the stored preference off for as
 * long as one object lives. The flag filled by the question is the one that object's constructor
 * takes.
 */
#include "client/shell/variable_definitions_check.h"

#include <memory>
#include <string>

#include "engine/catalog/variable_definitions.h"
#include "engine/prefs/preferences.h"
#include "platform/ui/cursor.h"
#include "platform/ui/modal_host.h"

bool BuildVariableDefinitions(TWindow* owner, const TSession& session, bool& includeDefinitions) {
  includeDefinitions = true;
  // Held by pointer so that the reset below ends the wait cursor before the question opens; a
  // plain local would last until the return.
  auto wait = std::make_unique<TWaitCursor>();
  const TVariableDefinitionEstimate estimate =
      EstimateVariableDefinitions(session, TPreferences().GetPrintUserVarDefs());
  wait.reset();
  if (!estimate.IsLong()) {
    return true;
  }
  const std::string question = "ALERT:\n\nVariable definitions of your session exceed " +
                               std::to_string(TVariableDefinitionEstimate::kLongLines) +
                               " lines.\r\n\r\nDo you want to include variable definitions?";
  switch (MessageBox(owner, question, "Print", MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDNO:
      includeDefinitions = false;
      return true;
    case IDCANCEL:
      return false;
    default:
      return true;
  }
}

// earlier_ is read through preferences_, so preferences_ must stay declared before it in the
// class. The old value is taken before the body overwrites it.
TUserDefinitionsLeftOut::TUserDefinitionsLeftOut(bool includeDefinitions)
    : leftOut_(!includeDefinitions), earlier_(preferences_.GetPrintUserVarDefs()) {
  if (leftOut_) {
    preferences_.SetPrintUserVarDefs(false);
  }
}

TUserDefinitionsLeftOut::~TUserDefinitionsLeftOut() {
  if (leftOut_) {
    preferences_.SetPrintUserVarDefs(earlier_);
  }
}
