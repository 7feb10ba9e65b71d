// The notice before a run that files of this computer go to the computation server with the job: a database that is
// not local whose standard populations, expected rates or referent rates the session takes from elsewhere (the
// database's location flags of TObDatabase) sends them along.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/prerun/pre_run_checks.h"

// kindText names the files ("Standard Populations"); flag is the location flag of the files (kStdPopElsewhere, ...).
// True at once for a local database or when the session takes no such files from elsewhere; otherwise the answer to
// the repeat warning "UploadLocalFiles" (OK goes on, Cancel stops), about the places given.
bool ConfirmUploadLocalFiles(TObDatabase& database, const char* kindText, uint32_t flag, TPreRunAnswers& answers,
                             std::vector<TSessionPlace> places = {});
