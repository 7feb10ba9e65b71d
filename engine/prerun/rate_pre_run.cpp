#include "engine/prerun/pre_run_kinds.h"

bool CheckRateBeforeRun(TSession&, TObDatabase&, TPreRunAnswers&) {
  return true;
}
