// The first place where two sessions differ, named for a test's failure message: parameters 0 to 69, the texts,
// special strings, title lines, files, subsets and variables with their groupings, in this order.
#pragma once

#include <algorithm>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "engine/session/vell_file.h"

namespace session_support {

// Empty when the sessions are equal; else what differs, both values shown.
inline std::string FirstSessionDifference(const TSession& a, const TSession& b) {
  const auto differ = [](const std::string& what, const std::string& x, const std::string& y) {
    return x == y ? std::string() : what + ": \"" + x + "\" against \"" + y + "\"";
  };
  std::string found;
  const auto check = [&](const std::string& what, const std::string& x, const std::string& y) {
    if (found.empty()) {
      found = differ(what, x, y);
    }
    return found.empty();
  };
  for (int32_t n = 0; n < TSession::kNumParameters; ++n) {
    check("parameter " + std::to_string(n), std::to_string(a.GetParameter(n)), std::to_string(b.GetParameter(n)));
  }
  check("database", a.GetDatabase(), b.GetDatabase());
  check("standard year", a.GetStandardYear(), b.GetStandardYear());
  check("rate table", a.GetRateTable(), b.GetRateTable());
  const int32_t strings = std::max(a.GetNumSpecialStrings(), b.GetNumSpecialStrings());
  for (int32_t n = 0; n < strings; ++n) {
    check("special string " + std::to_string(n), a.GetSpecialString(n), b.GetSpecialString(n));
  }
  if (check("title lines", std::to_string(a.GetNumTitleLines()), std::to_string(b.GetNumTitleLines()))) {
    for (int32_t n = 0; n < a.GetNumTitleLines(); ++n) {
      check("title line " + std::to_string(n), a.GetTitleLine(n), b.GetTitleLine(n));
    }
  }
  if (check("files", std::to_string(a.GetNumFiles(TVellFile::kAny)), std::to_string(b.GetNumFiles(TVellFile::kAny)))) {
    for (int32_t n = 0; n < a.GetNumFiles(TVellFile::kAny); ++n) {
      const TVellFile& x = *a.GetFile(TVellFile::kAny, n);
      const TVellFile& y = *b.GetFile(TVellFile::kAny, n);
      check("file " + std::to_string(n), std::to_string(x.GetType()) + " " + x.GetPath(),
            std::to_string(y.GetType()) + " " + y.GetPath());
    }
  }
  if (check("subsets", std::to_string(a.GetNumSubsets(TSubset::kAny)),
            std::to_string(b.GetNumSubsets(TSubset::kAny)))) {
    for (int32_t n = 0; n < a.GetNumSubsets(TSubset::kAny); ++n) {
      const TSubset& x = *a.GetSubset(TSubset::kAny, n);
      const TSubset& y = *b.GetSubset(TSubset::kAny, n);
      check("subset " + std::to_string(n),
            std::to_string(x.GetType()) + " " + x.GetStatement() + " | " + x.GetDisplay(),
            std::to_string(y.GetType()) + " " + y.GetStatement() + " | " + y.GetDisplay());
    }
  }
  if (!check("variables", std::to_string(a.GetNumVariables()), std::to_string(b.GetNumVariables()))) {
    return found;
  }
  for (int32_t n = 0; n < a.GetNumVariables() && found.empty(); ++n) {
    const TSessionVar& x = *a.GetVariables()[static_cast<size_t>(n)];
    const TSessionVar& y = *b.GetVariables()[static_cast<size_t>(n)];
    const auto describe = [](const TSessionVar& v) {
      return std::string(v.GetName()) + " base " + v.GetBaseName() + " conversion " + v.GetConversion() +
             " dimension " + std::to_string(v.GetDimension()) + "/" + std::to_string(v.GetDimensionLevel()) + " type " +
             std::to_string(v.GetType()) + " origin " + std::to_string(v.GetOrigin()) + " record " +
             std::to_string(v.GetRecordType()) + " maximum " + std::to_string(v.GetMaxValue()) + " ungrouped " +
             std::to_string(v.GetUngrouped()) + " other " + std::to_string(v.GetAddOther()) + " groupings " +
             std::to_string(v.GetNumFormats());
    };
    if (!check("variable " + std::to_string(n), describe(x), describe(y))) {
      break;
    }
    for (int32_t f = 0; f < x.GetNumFormats(); ++f) {
      const TVariableFormat& p = *x.GetFormat(f);
      const TVariableFormat& q = *y.GetFormat(f);
      check(std::string("grouping ") + std::to_string(f) + " of " + x.GetName(),
            std::string(p.GetLabel()) + " = " + p.GetValue() + " | " + p.GetRawLabel(),
            std::string(q.GetLabel()) + " = " + q.GetValue() + " | " + q.GetRawLabel());
    }
  }
  return found;
}

}  // namespace session_support
