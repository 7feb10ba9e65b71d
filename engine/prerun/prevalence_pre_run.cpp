#include "engine/prerun/pre_run_kinds.h"

bool CheckPrevalenceBeforeRun(TSession&, TObDatabase&, TPreRunAnswers&) {
  return true;
}
