// The groups of an MP-SIR table's time-dependent variables (Latency, Attained Age, Attained Calendar Year) as the
// person time cuts each person's follow-up by them (SIRPersonTime): each grouping but the last, the total of the
// others, one range of months read as the session's checks read a grouping. The run follows a person within the
// study period from the latency exclusion on, at any age: the groups hold all of it, one after the other with no gap
// (latency from the Latency Exclusion Months up to the variable's MaxValue, attained age in whole years from birth
// up to the year of the MaxValue, attained calendar year in whole years from the study's start year to its cutoff
// year). A set of groups that leaves part of it out is refused before any record is read, in the session readers'
// one sentence that names the variable's section, the grouping's key and its value.
#pragma once

#include <cstddef>

#include "engine/sir/sir_person_time.h"

class TSession;

// The groups of the session's variable at position (its [Var] section), in the person time's units: months of
// latency, completed years of age, calendar years.
SIRTimeGroups ReadTimeGroups(const TSession& session, size_t position, SIRPersonTime::Variable which);
