/*
 * Accumulates referent rates in two parallel vectors, one of rates and one of zero flags, that
 * share the cell offset as their index. SetupRateArray must run first, because it sizes both
 * vectors and sets the limit the offset checks use. RowRate then turns a table row into a rate,
 * AddRate sums it into its cell, and GetRate reads the cell back.
 */
#include "engine/sir/mpsir_rate_array.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kSetupRateArray = "MPSIRRates::SetupRateArray()";

}  // namespace

void MPSIRRateArray::SetupRateArray(int32_t numRates) {
  if (numRates < 1) {
    QmException::Throw("Rate variable problem:  one or more variables has a max value of zero.", kSetupRateArray);
  }
  const int64_t cells = int64_t{numRates} + 1;
  // With 8-byte doubles, 268435455 cells take 2147483640 bytes and pass, while one cell more is
  // refused.
  if (cells * static_cast<int64_t>(sizeof(double)) >= kSizeLimit) {
    QmException::Throw("Calculation would require over 2 gigabytes of contiguous memory!", kSetupRateArray);
  }
  try {
    rates_.assign(static_cast<size_t>(cells), kNoRate);
    zeroFlags_.assign(static_cast<size_t>(cells), 0);
  } catch (const std::bad_alloc&) {
    rates_.clear();
    zeroFlags_.clear();
    QmException::ThrowFormatted("Not enough memory for %lld referent rates.", kSetupRateArray,
                                static_cast<long long>(cells));
  }
  numRates_ = numRates;
}

double MPSIRRateArray::RowRate(int32_t count, int32_t population, bool historic) {
  double rate = population == 0 ? 0.0 : static_cast<double>(count) / population;
  if (historic && rate > 0) {
    // A round trip through text does the rounding: 1/3 becomes 0.333333333.
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", rate);
    rate = std::strtod(text, nullptr);
  }
  return rate;
}

void MPSIRRateArray::AddRate(int64_t offset, double rate, bool zeroFlag) {
  if (offset > numRates_) {
    QmException::Throw("MPSir rate table offset (on loading of table) greater than calculated number of rates.",
                       kSetupRateArray);
  }
  if (offset < 0) {
    QmException::Throw("MPSir rate table offset (on loading of table) below the first rate: the table is damaged.",
                       kSetupRateArray);
  }
  double& cell = rates_[static_cast<size_t>(offset)];
  // Without this step the marker would be added in, and a first rate of 0.25 would be stored as
  // -0.75.
  if (cell == kNoRate) {
    cell = 0.0;
  }
  cell += rate;
  zeroFlags_[static_cast<size_t>(offset)] |= zeroFlag ? 1 : 0;
}

void MPSIRRateArray::GetRate(int64_t offset, double& rate, uint8_t& zeroFlag) const {
  // numRates_ is 0 before setup, so offset 0 passes the range test and the empty check has to
  // catch it.
  if (offset < 0 || offset > numRates_ || rates_.empty()) {
    QmException::ThrowFormatted(
        "MP-SIR rate table array index out of bounds. Offset = %lld. Please contact Technical Support.", "MPSIRRates",
        static_cast<long long>(offset));
  }
  rate = rates_[static_cast<size_t>(offset)];
  zeroFlag = zeroFlags_[static_cast<size_t>(offset)];
}
