// The gallery's rate session dialog: its five pages on a generated registry database, and the Statistic page in the
// MP-SIR rates mode.
#pragma once

#include <QString>

// rate-data-page.png, rate-statistic-page.png, rate-selection-page.png, rate-table-page.png,
// rate-output-page.png and rate-statistic-mpsir.png; false when one could not be written.
bool WriteRateDialogPictures(const QString& folder);
