// The display-time variable of a prevalence session: the rows by the time before the prevalence date that the
// display by time asks for, cut at the session's cut points. It is never kept between stores: every store of the
// session builds it again from the settings the Statistic page stores, or refuses the cut points.
#pragma once

#include "engine/prerun/pre_run_checks.h"

class TSession;

inline constexpr const char* kDisplayTimeName = "Time Prior To Prevalence Date";

// Removes the session's display-time variables (Type Prevalence Display Time); the variables after one on its
// dimension move up a level, so that the levels stay without a gap.
void RemoveDisplayTimeVariable(TSession& session);

// The display-time variable built again: the cut points (the session's Interval) checked as their edit checks them,
// whether or not the display by time is asked for; with it (prevalence_parameters::kDisplayByTimePrior), a Row
// variable "Time Prior To Prevalence Date" on the year variable (special string 0) whose first grouping is the whole
// duration (kDurationYears, in months with kCutPointMonths) up to kMaxIntervals, then one grouping per cut point,
// cumulative or discrete (kIntervalYears) with the rest after the last. The session's own display-time variable stays
// where it is when it is that variable on the last row, as a store leaves it; otherwise it goes, and the one built
// becomes the last row. False after the refusal of cut points that are missing, not rising, past the duration or the
// maximum time; the session then has no display-time variable.
bool BuildDisplayTimeVariable(TSession& session, TPreRunAnswers& answers);
