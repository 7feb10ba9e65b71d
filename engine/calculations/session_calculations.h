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
// without a calculation raises "The calculation of <kind> sessions is not supported yet".
std::unique_ptr<TCalc> CreateSessionCalc(const TSession& session, TCalcProgressSink* sink);
