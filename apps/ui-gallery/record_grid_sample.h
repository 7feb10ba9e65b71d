// The gallery's record grid: the case-listing sample over a small synthetic database, shown in the record grid with
// two locked columns, a selected column and the rows of each person shaded; and once more with the row numbers
// hidden (the arrow at the current row).
#pragma once

#include <QString>

// Writes record-grid.png and record-grid-arrow.png into folder; false when a picture failed.
bool WriteRecordGridPictures(const QString& folder);
