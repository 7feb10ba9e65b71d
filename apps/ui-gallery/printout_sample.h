// The gallery's printout pictures: the print preview of the crude-rates sample session's session information, and
// the preview's page-number dialog.
#pragma once

#include <QString>

class TWindow;

// print-preview.png and page-number-box.png; false when one could not be written. frame: the preview's owner.
bool WritePrintoutPictures(const QString& folder, TWindow& frame);
