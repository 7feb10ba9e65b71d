/*
 * Changes a page's number filters in place for an export and puts them back from saved copies.
 * TExportFilters locks the page, saves and adjusts on construction, then restores and unlocks on
 * destruction.
 */
#include "engine/export/export_filters.h"

#include "engine/export/export_settings.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "ExportFilters";

}  // namespace

void PrepareExportFilters(VellMatrix2& firstPage, std::vector<QmNumberFilter>& saved, const TExportSettings& settings,
                          bool flagsIncluded, bool restore) try {
  const bool removeSeparators = settings.GetRemoveSeparators();
  // This test also guards the restoring call, so both calls need the same settings and flag.
  if (flagsIncluded && !removeSeparators) {
    return;
  }
  const auto count = static_cast<int16_t>(firstPage.GetNumFilters());
  if (restore) {
    // The bound on saved covers a save that stopped halfway: only filters with a copy are
    // restored.
    for (int16_t i = 0; i < count && static_cast<size_t>(i) < saved.size(); ++i) {
      *firstPage.GetFilter(i) = saved[static_cast<size_t>(i)];
    }
    return;
  }
  saved.clear();
  for (int16_t i = 0; i < count; ++i) {
    QmNumberFilter& filter = *firstPage.GetFilter(i);
    // The copy is taken before the first change, so each changed filter can be restored.
    saved.push_back(filter);
    if (!flagsIncluded) {
      filter.SetPrefixVars("");
      filter.SetSuffixVars("");
    }
    filter.SetThousandSeparator(!removeSeparators);
  }
}
QM_TRAIL("PrepareExportFilters()", kClassName)

TExportFilters::TExportFilters(VellMatrix3& matrix, const TExportSettings& settings, bool flagsIncluded,
                               int32_t page) try
    : firstPage_(*matrix.GetPage(page)), settings_(settings), flagsIncluded_(flagsIncluded) {
  firstPage_.Lock();
  try {
    PrepareExportFilters(firstPage_, saved_, settings, flagsIncluded, false);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the filters and the
    // lock are given back here, while the members still exist.
    PrepareExportFilters(firstPage_, saved_, settings, flagsIncluded, true);
    firstPage_.Unlock();
    throw;
  }
}
QM_TRAIL("Constructor", kClassName)

TExportFilters::~TExportFilters() {
  try {
    PrepareExportFilters(firstPage_, saved_, settings_, flagsIncluded_, true);
  } catch (...) {
    // Giving a copy back raises nothing; a destructor passes nothing on.
  }
  firstPage_.Unlock();
}
