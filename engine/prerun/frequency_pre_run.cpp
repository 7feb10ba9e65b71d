#include "engine/prerun/pre_run_kinds.h"

bool CheckFrequencyBeforeRun(TSession&, TObDatabase&, TPreRunAnswers&) {
  return true;
}
