// The variables a session's run needs beyond those its pages store and its file keeps, added to the copy that runs
// from its opened database. The program's Execute adds them to the session dialog's copy after the checks before the
// run, run-session to the saved session it runs, so that a session file runs alike in both.
#pragma once

class TObDatabase;
class TSession;

// For an MP-SIR session, the variables its case listing lists beside the chosen columns, each unless the session
// has a variable of its name: the person-ID fields (special_strings::kPersonIdVars), the record order, age in
// years, vital status and begin-date fields, the event-date fields when the index record may be an event
// (mpsir_parameters::kEventOnIndexRecord), and the end-date fields, on the Case Listing dimension as the database
// completes them; "Selected Events" (Not Applicable), "Event Number" and "Reason for Exit"; and the calculated columns
// "Sequence Number (Calculated)", "Age at Event in Months (Calculated)", "Months Since Index (Calculated)" and
// "Person Time Years (Calculated)". A field the session names without a format in the database raises the library's
// exception that says so.
// For every kind, a field of the linked database that the session's variables (the MP-SIR listing columns among them)
// or selection statements read raises its file link type and adds the link variables (Not Applicable), as the session
// dialog does at the end of every store, so that a run reads the related files wherever the program's would.
void AddRunVariables(TSession& session, TObDatabase& database);
