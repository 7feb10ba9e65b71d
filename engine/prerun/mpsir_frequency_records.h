// The records an MP-SIR frequency table counts for every selected person: the index record
// (mpsir_parameters::kIndexOnlyForFrequency), or else the kinds of non-index records chosen (the event records of
// interest, the records before the index record, the non-event records after it).
#pragma once

#include "engine/prerun/pre_run_checks.h"

class TSession;

// A frequency table (Output Table Type 2) that counts neither the index record nor a kind of non-index record counts
// nothing: the Statistic page refuses to store it with "Must select a type of Non-Index record to count.", and a
// saved session that holds one is refused alike, naming the four counting keys. False after the refusal.
bool CheckFrequencyRecordKinds(const TSession& session, TPreRunAnswers& answers);

// Whether the frequency table counts the index record: the session says so, or it names no kind of non-index record,
// which the Statistic page shows as the index record alone.
bool CountsTheIndexRecord(const TSession& session);
