// The gallery's session windows of the rate, frequency and case-listing kinds in the frame, the frequency
// Statistic page with trends and the Output page after it, and the case-listing Table page.
#pragma once

#include <QString>

class TDecoratedMDIFrame;

// kind-windows.png, freq-statistic-trends.png, freq-output-page.png and case-table-page.png; false when one could not
// be written.
bool WriteKindWindowPictures(const QString& folder, TDecoratedMDIFrame& frame);
