// Before a session or a result is printed: whether the printout lists the definitions of the session's
// user-defined variables. When they would be long (EstimateVariableDefinitions) the user is asked ("Print"):
// Yes prints them, No prints without them, Cancel prints nothing.
#pragma once

#include "engine/prefs/preferences.h"

class TSession;
class TWindow;

// Sets includeDefinitions (true unless the user answers No) and answers whether to print at all (false on
// Cancel). The wait cursor shows while the definitions are weighed.
bool BuildVariableDefinitions(TWindow* owner, const TSession& session, bool& includeDefinitions);

// While it lives, the preference "PrintUserVarDefs" is off when the definitions are left out (includeDefinitions
// false); afterwards it holds again the value it had before, whatever that was.
class TUserDefinitionsLeftOut {
 public:
  explicit TUserDefinitionsLeftOut(bool includeDefinitions);
  ~TUserDefinitionsLeftOut();
  TUserDefinitionsLeftOut(const TUserDefinitionsLeftOut&) = delete;
  TUserDefinitionsLeftOut& operator=(const TUserDefinitionsLeftOut&) = delete;

 private:
  const TPreferences preferences_;
  const bool leftOut_;
  const bool earlier_;
};
