// The gallery's limited-duration prevalence session window, drawn on each of its six tabs.
#pragma once

#include <QString>

class TDecoratedMDIFrame;

// prev-data-page.png, prev-selection-page.png, prev-statistic-page.png, prev-table-page.png, prev-cohorts-page.png
// and prev-output-page.png; false when one could not be written.
bool WritePrevDialogPictures(const QString& folder, TDecoratedMDIFrame& frame);
