// Before a session or a result is printed: whether the printout lists the definitions of the session's
// user-defined variables. When they would be long (EstimateVariableDefinitions) the user is asked ("Print"):
// Yes prints them, No prints without them, Cancel prints nothing.
#pragma once

class TSession;
class TWindow;

// Sets includeDefinitions (true unless the user answers No) and answers whether to print at all (false on
// Cancel). The wait cursor shows while the definitions are weighed.
bool BuildVariableDefinitions(TWindow* owner, const TSession& session, bool& includeDefinitions);
