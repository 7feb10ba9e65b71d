// The tabs of a session kind's dialog that hold the settings a shared session rule refuses (TRefusedSetting).
#pragma once

#include "engine/session/session_refusal.h"

struct TRefusalTabs {
  // -1 where the dialog has no such tab.
  int statistic = -1;
  int table = -1;
  int parameters = -1;
  int output = -1;
  int selection = -1;
  int cohorts = -1;
  int events = -1;

  // The tab of the refused setting; -1 (no tab selected) for TRefusedSetting::kNone.
  constexpr int TabOf(TRefusedSetting setting) const noexcept {
    switch (setting) {
      case TRefusedSetting::kStatistic:
        return statistic;
      case TRefusedSetting::kTable:
        return table;
      case TRefusedSetting::kParameters:
        return parameters;
      case TRefusedSetting::kOutput:
        return output;
      case TRefusedSetting::kSelection:
        return selection;
      case TRefusedSetting::kCohorts:
        return cohorts;
      case TRefusedSetting::kEvents:
        return events;
      case TRefusedSetting::kNone:
        break;
    }
    return -1;
  }
};
