// The gallery's small dialogs of the session pages: the significance levels and the summary intervals.
#pragma once

#include <QString>

// sig-level-box.png and est-interval-box.png; false when one could not be written.
bool WriteSessionPagePictures(const QString& folder);
