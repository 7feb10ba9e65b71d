// The calculation of each session kind: what a local job computes a session with, and what the command line runs.
// Rate and frequency sessions go to the rate calculation, case listings to the case-listing calculation, survival
// sessions (their life tables or their case listings) to the survival calculation; every later calculation is added
// here once.
#pragma once

#include <memory>

class TCalc;
class TCalcProgressSink;
class TSession;

// The calculation of the session's kind on a copy of the session, reporting to the sink (none: nowhere). A kind
// without a calculation raises "The calculation of <kind> sessions is not supported yet", a statistic that is not a
// whole number from 0 to 14 "The session's statistic <n> is unknown ...".
std::unique_ptr<TCalc> CreateSessionCalc(const TSession& session, TCalcProgressSink* sink);

// The session's calculation set up for its run (TCalc::Prepare), then the session's selection statements parsed over
// the files its set-up opened (CheckStatementsAgainstFiles): the check of a session for its run against its data
// files, which reads no record. session: the session the calculation was created with. The first refusal is raised
// in the session readers' one sentence that names section and key.
void PrepareSessionCalc(const TSession& session, TCalc& calc);
