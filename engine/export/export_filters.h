// The number filters of an export: the cell texts of a result go through the number filters of its first page's
// descriptor (which the pages of a rate or frequency result share). For the export they lose their prefix and suffix
// texts when flags are not included, and their thousands separator is switched off when separators are removed (on
// otherwise); afterwards they get their own settings back.
#pragma once

#include <cstdint>
#include <vector>

#include "library/formats/qm_number_filter.h"

class TExportSettings;
class VellMatrix2;
class VellMatrix3;

// When flags are included and separators are kept, nothing is done (and nothing is saved). Otherwise, unless
// restoring, saved is emptied and receives a copy of each filter of the page, and the filters are adjusted; restoring
// gives each saved copy back to the filter of the same number.
void PrepareExportFilters(VellMatrix2& firstPage, std::vector<QmNumberFilter>& saved, const TExportSettings& settings,
                          bool flagsIncluded, bool restore);

// The filters of one page of a matrix (its first unless another is named) adjusted for as long as the object lives,
// and given back whatever way the export ends. The page stays in memory meanwhile. Pages that share a heading set
// share its filters: a matrix whose pages are of several kinds adjusts the first page of each kind.
class TExportFilters {
 public:
  TExportFilters(VellMatrix3& matrix, const TExportSettings& settings, bool flagsIncluded, int32_t page = 0);
  TExportFilters(const TExportFilters&) = delete;
  TExportFilters& operator=(const TExportFilters&) = delete;
  ~TExportFilters();

 private:
  VellMatrix2& firstPage_;
  const TExportSettings& settings_;
  bool flagsIncluded_;
  std::vector<QmNumberFilter> saved_;
};
