// The gallery's survival Parameters page on a generated registry database, for a cohort analysis and for period
// survival.
#pragma once

#include <QString>

// srv-parameters-page.png and srv-parameters-period.png; false when one could not be written.
bool WriteSrvParametersPictures(const QString& folder);
