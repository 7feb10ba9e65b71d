// The referent-rate table of the samples in a generated registry database: an MP-SIR session needs one.
#pragma once

#include <string>

namespace test_support {

// Computes the referent-rates sample session over the generated database of the folder and writes its table into the
// database, as make-samples does; workFolder receives the calculation's output.
void WriteSampleReferentRates(const std::string& databaseFolder, const std::string& workFolder);

}  // namespace test_support
