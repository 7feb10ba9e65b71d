#include "engine/prerun/pre_run_kinds.h"

bool CheckSurvivalBeforeRun(TSession&, TObDatabase&, TPreRunAnswers&) {
  return true;
}
