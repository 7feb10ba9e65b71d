#include "engine/calc/root_finder.h"

#include <cmath>

#include "engine/calc/special_functions.h"
#include "library/core/qm_exception.h"

namespace dcdf {

namespace {

constexpr const char* kClassName = "MonotoneRootFinder";

}  // namespace

// Stop routine of the search: the published one ends the process; here the search is abandoned by an exception.
void ftnstop(const char* message) try { QmException::Throw(message, kClassName); }
QM_TRAIL("ftnstop()", kClassName)

// Stores the interval search's settings and forgets any search in progress.
void MonotoneRootFinder::dstinv(double small, double big, double absstp, double relstp, double stpmul, double abstol,
                                double reltol) {
  small_ = small;
  big_ = big;
  absstp_ = absstp;
  relstp_ = relstp;
  stpmul_ = stpmul;
  abstol_ = abstol;
  reltol_ = reltol;
  searchStep_ = SearchStep::kNone;
}

// Asks the caller for the function's value at `at`, to be resumed at `next`.
void MonotoneRootFinder::RequestSearch(SearchStep next, int32_t& status, double& x, double at) {
  searchStep_ = next;
  x = at;
  status = 1;
}

// Interval search (DCDFLIB dinvr): values at small and big decide whether the function increases and whether a zero
// lies inside; from the start value the search steps up or down by steps growing by stpmul, clipped to the interval,
// until the sign changes; the bracket then goes to the zero finder.
void MonotoneRootFinder::dinvr(int32_t& status, double& x, double fx, bool& qleft, bool& qhi) try {
  if (status <= 0) {
    if (!(small_ <= x && x <= big_)) {
      ftnstop(" SMALL, X, BIG not monotone in INVR");
    }
    xsave_ = x;
    RequestSearch(SearchStep::kAtSmall, status, x, small_);
    return;
  }
  if (std::isnan(fx)) {
    QmException::Throw("the searched function has no value at the requested point", kClassName);
  }
  const auto fail = [&](bool left, bool high) {
    searchStep_ = SearchStep::kNone;
    status = -1;
    qleft = left;
    qhi = high;
  };
  switch (searchStep_) {
    case SearchStep::kAtSmall:
      fsmall_ = fx;
      RequestSearch(SearchStep::kAtBig, status, x, big_);
      return;
    case SearchStep::kAtBig:
      fbig_ = fx;
      increasing_ = fbig_ > fsmall_;
      if (increasing_) {
        if (fsmall_ > 0.0e0) {
          return fail(true, true);
        }
        if (fbig_ < 0.0e0) {
          return fail(false, false);
        }
      } else {
        if (fsmall_ < 0.0e0) {
          return fail(true, false);
        }
        if (fbig_ > 0.0e0) {
          return fail(false, true);
        }
      }
      step_ = fifdmax1(absstp_, relstp_ * std::fabs(xsave_));
      RequestSearch(SearchStep::kAtStart, status, x, xsave_);
      return;
    case SearchStep::kAtStart:
      yy_ = fx;
      if (yy_ == 0.0e0) {
        searchStep_ = SearchStep::kNone;
        status = 0;
        return;
      }
      if ((increasing_ && yy_ < 0.0e0) || (!increasing_ && yy_ > 0.0e0)) {
        xlb_ = xsave_;
        xub_ = fifdmin1(xlb_ + step_, big_);
        RequestSearch(SearchStep::kSteppingUp, status, x, xub_);
      } else {
        xub_ = xsave_;
        xlb_ = fifdmax1(xub_ - step_, small_);
        RequestSearch(SearchStep::kSteppingDown, status, x, xlb_);
      }
      return;
    case SearchStep::kSteppingUp: {
      yy_ = fx;
      const bool bracketed = (increasing_ && yy_ >= 0.0e0) || (!increasing_ && yy_ <= 0.0e0);
      const bool atLimit = xub_ >= big_;
      if (!bracketed && !atLimit) {
        step_ = stpmul_ * step_;
        xlb_ = xub_;
        xub_ = fifdmin1(xlb_ + step_, big_);
        RequestSearch(SearchStep::kSteppingUp, status, x, xub_);
        return;
      }
      if (!bracketed) {
        fail(false, !increasing_);
        x = big_;
        return;
      }
      StartZeroFinder(status, x);
      return;
    }
    case SearchStep::kSteppingDown: {
      yy_ = fx;
      const bool bracketed = (increasing_ && yy_ <= 0.0e0) || (!increasing_ && yy_ >= 0.0e0);
      const bool atLimit = xlb_ <= small_;
      if (!bracketed && !atLimit) {
        step_ = stpmul_ * step_;
        xub_ = xlb_;
        xlb_ = fifdmax1(xub_ - step_, small_);
        RequestSearch(SearchStep::kSteppingDown, status, x, xlb_);
        return;
      }
      if (!bracketed) {
        fail(true, increasing_);
        x = small_;
        return;
      }
      StartZeroFinder(status, x);
      return;
    }
    case SearchStep::kInZeroFinder: {
      bool unusedLeft = false;
      bool unusedHigh = false;
      dzror(zeroStatus_, x, fx, zeroXlo_, zeroXhi_, unusedLeft, unusedHigh);
      FinishBracketing(status, x);
      return;
    }
    case SearchStep::kNone:
      break;
  }
  QmException::Throw("no search is in progress", kClassName);
}
QM_TRAIL("dinvr()", kClassName)

// Hands the bracket [xlb, xub] to the zero finder and passes on its first request.
void MonotoneRootFinder::StartZeroFinder(int32_t& status, double& x) {
  dstzr(xlb_, xub_, abstol_, reltol_);
  zeroStatus_ = 0;
  bool unusedLeft = false;
  bool unusedHigh = false;
  dzror(zeroStatus_, x, 0.0e0, zeroXlo_, zeroXhi_, unusedLeft, unusedHigh);
  FinishBracketing(status, x);
}

// Passes the zero finder's requests on; when it ends, its xlo is the answer, whatever status it reported.
void MonotoneRootFinder::FinishBracketing(int32_t& status, double& x) {
  if (zeroStatus_ == 1) {
    searchStep_ = SearchStep::kInZeroFinder;
    status = 1;
    return;
  }
  searchStep_ = SearchStep::kNone;
  x = zeroXlo_;
  status = 0;
}

// Stores the zero finder's bracket and tolerances and forgets any zero search in progress.
void MonotoneRootFinder::dstzr(double xlo, double xhi, double abstol, double reltol) {
  xxlo_ = xlo;
  xxhi_ = xhi;
  zeroAbstol_ = abstol;
  zeroReltol_ = reltol;
  zeroStep_ = ZeroStep::kNone;
}

// Bus and Dekker's zero finder (Algorithm R, ACM TOMS 1975), as in DCDFLIB dzror: b is the best point, c the far end
// of the bracket, a and d the previous points. Each step is a secant step (first pass) or one through three points,
// replaced by the midpoint of [b, c] when it leaves the bracket, by a step of tol when it is too small, and forced to
// bisection after more than three steps in which c did not move. Ends when |c - b|/2 <= max(abstol, reltol |xlo|)/2.
void MonotoneRootFinder::dzror(int32_t& status, double& x, double fx, double& xlo, double& xhi, bool& qleft,
                               bool& qhi) try {
  const auto publish = [&]() {
    xlo = xlo_;
    xhi = xhi_;
  };
  if (status <= 0) {
    xlo_ = xxlo_;
    xhi_ = xxhi_;
    b_ = xlo_;
    x = b_;
    zeroStep_ = ZeroStep::kFirstEnd;
    status = 1;
    return publish();
  }
  if (std::isnan(fx)) {
    QmException::Throw("the searched function has no value at the requested point", kClassName);
  }
  switch (zeroStep_) {
    case ZeroStep::kFirstEnd:
      fb_ = fx;
      xlo_ = xhi_;
      a_ = xlo_;
      x = a_;
      zeroStep_ = ZeroStep::kSecondEnd;
      status = 1;
      return publish();
    case ZeroStep::kSecondEnd:
      fa_ = fx;
      if (fb_ < 0.0e0 && fa_ < 0.0e0) {
        zeroStep_ = ZeroStep::kNone;
        status = -1;
        qleft = fa_ < fb_;
        qhi = false;
        return publish();
      }
      if (fb_ > 0.0e0 && fa_ > 0.0e0) {
        zeroStep_ = ZeroStep::kNone;
        status = -1;
        qleft = fa_ > fb_;
        qhi = true;
        return publish();
      }
      first_ = true;
      ZeroFinderStep(true, status, x);
      return publish();
    case ZeroStep::kTrialPoint:
      fb_ = fx;
      if (fc_ * fb_ >= 0.0e0) {
        ZeroFinderStep(true, status, x);
      } else {
        ext_ = w_ == mb_ ? 0 : ext_ + 1;
        ZeroFinderStep(false, status, x);
      }
      return publish();
    case ZeroStep::kNone:
      break;
  }
  QmException::Throw("no zero search is in progress", kClassName);
}
QM_TRAIL("dzror()", kClassName)

// Steps (A) and (B) of the zero finder: reset the far end c when the sign change moved, keep b the better point,
// finish when the bracket is narrow enough, else choose the next trial point b + w and ask for its value.
void MonotoneRootFinder::ZeroFinderStep(bool resetFarEnd, int32_t& status, double& x) {
  if (resetFarEnd) {
    c_ = a_;
    fc_ = fa_;
    ext_ = 0;
  }
  if (std::fabs(fc_) < std::fabs(fb_)) {
    if (c_ != a_) {
      d_ = a_;
      fd_ = fa_;
    }
    a_ = b_;
    fa_ = fb_;
    xlo_ = c_;
    b_ = xlo_;
    fb_ = fc_;
    c_ = a_;
    fc_ = fa_;
  }
  double tol = 0.5e0 * fifdmax1(zeroAbstol_, zeroReltol_ * std::fabs(xlo_));
  const double m = (c_ + b_) * .5e0;
  mb_ = m - b_;
  if (!(std::fabs(mb_) > tol)) {
    return FinishZeroFinder(status);
  }
  if (ext_ > 3) {
    w_ = mb_;
  } else {
    tol = fifdsign(tol, mb_);
    double p = (b_ - a_) * fb_;
    double q = 0.0;
    if (first_) {
      q = fa_ - fb_;
      first_ = false;
    } else {
      const double fdb = (fd_ - fb_) / (d_ - b_);
      const double fda = (fd_ - fa_) / (d_ - a_);
      p = fda * p;
      q = fdb * fa_ - fda * fb_;
    }
    if (p < 0.0e0) {
      p = -p;
      q = -q;
    }
    if (ext_ == 3) {
      p *= 2.0e0;
    }
    if (p == 0.0e0 || p <= q * tol) {
      w_ = tol;
    } else if (p < mb_ * q) {
      w_ = p / q;
    } else {
      w_ = mb_;
    }
  }
  d_ = a_;
  fd_ = fa_;
  a_ = b_;
  fa_ = fb_;
  b_ += w_;
  xlo_ = b_;
  x = xlo_;
  zeroStep_ = ZeroStep::kTrialPoint;
  status = 1;
}

// The final bracket [b, c]: status 0 when the values at its ends differ in sign (or one is zero), else -1.
void MonotoneRootFinder::FinishZeroFinder(int32_t& status) {
  xhi_ = c_;
  const bool signChange = (fc_ >= 0.0e0 && fb_ <= 0.0e0) || (fc_ < 0.0e0 && fb_ >= 0.0e0);
  zeroStep_ = ZeroStep::kNone;
  status = signChange ? 0 : -1;
}

}  // namespace dcdf
