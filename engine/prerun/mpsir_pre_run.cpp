#include "engine/prerun/pre_run_kinds.h"

bool CheckMpSirBeforeRun(TSession&, TObDatabase&, TPreRunAnswers&) {
  return true;
}
