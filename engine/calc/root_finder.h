// The monotone root finder of the distribution functions: an interval search that steps outwards from a start value
// until the zero of a monotone function is bracketed, then the Bus-Dekker zero finder on the bracket (DCDFLIB's
// dinvr/dzror). Both work by reverse communication: a call returns either the answer or a request to evaluate the
// function at x, and the caller calls again with the value.
#pragma once

#include <cstdint>

namespace dcdf {

// Raises a QmException with the message (the search cannot go on); the distribution entry functions turn it
// into the missing value.
[[noreturn]] void ftnstop(const char* message);

// The state of one search. One object serves one search at a time; dstinv or a call with status 0 starts afresh.
class MonotoneRootFinder {
 public:
  // Settings of the interval search: the interval [small, big], the first step max(absstp, relstp |x|), the step
  // multiplier, and the tolerances handed to the zero finder.
  void dstinv(double small, double big, double absstp, double relstp, double stpmul, double abstol, double reltol);
  // Call with status 0 and x the start value; while status comes back 1, set fx to the function's value at x and
  // call again (a value that is not a number raises a QmException). Status 0: x is the zero. Status -1: no sign change
  // in [small, big]; qleft says the zero lies below small (else above big) and qhi that the function is positive there.
  void dinvr(int32_t& status, double& x, double fx, bool& qleft, bool& qhi);

  // Settings of the zero finder: the bracket [xlo, xhi] and the tolerances on its final width.
  void dstzr(double xlo, double xhi, double abstol, double reltol);
  // The same protocol; at the end xlo holds the answer and xhi the other end of the final bracket. Status -1 when
  // the function has the same sign at both ends (or the final bracket has none).
  void dzror(int32_t& status, double& x, double fx, double& xlo, double& xhi, bool& qleft, bool& qhi);

 private:
  enum class SearchStep { kNone, kAtSmall, kAtBig, kAtStart, kSteppingUp, kSteppingDown, kInZeroFinder };
  enum class ZeroStep { kNone, kFirstEnd, kSecondEnd, kTrialPoint };

  void RequestSearch(SearchStep next, int32_t& status, double& x, double at);
  void StartZeroFinder(int32_t& status, double& x);
  void FinishBracketing(int32_t& status, double& x);
  // Steps (A) and (B) of the zero finder: continues from the current points until it needs a value or ends.
  void ZeroFinderStep(bool resetFarEnd, int32_t& status, double& x);
  void FinishZeroFinder(int32_t& status);

  // Interval search settings and state.
  double small_ = 0.0;
  double big_ = 0.0;
  double absstp_ = 0.0;
  double relstp_ = 0.0;
  double stpmul_ = 0.0;
  double abstol_ = 0.0;
  double reltol_ = 0.0;
  SearchStep searchStep_ = SearchStep::kNone;
  double xsave_ = 0.0;
  double fsmall_ = 0.0;
  double fbig_ = 0.0;
  bool increasing_ = false;
  double step_ = 0.0;
  double xlb_ = 0.0;
  double xub_ = 0.0;
  double yy_ = 0.0;
  double zeroXlo_ = 0.0;
  double zeroXhi_ = 0.0;
  int32_t zeroStatus_ = 0;

  // Zero finder settings and state.
  double xxlo_ = 0.0;
  double xxhi_ = 0.0;
  double zeroAbstol_ = 0.0;
  double zeroReltol_ = 0.0;
  ZeroStep zeroStep_ = ZeroStep::kNone;
  double xlo_ = 0.0;
  double xhi_ = 0.0;
  double a_ = 0.0;
  double b_ = 0.0;
  double c_ = 0.0;
  double d_ = 0.0;
  double fa_ = 0.0;
  double fb_ = 0.0;
  double fc_ = 0.0;
  double fd_ = 0.0;
  double mb_ = 0.0;
  double w_ = 0.0;
  int32_t ext_ = 0;
  bool first_ = true;
};

}  // namespace dcdf
