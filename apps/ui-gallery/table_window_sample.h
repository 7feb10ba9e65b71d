// The gallery's case-listing window: the case-listing sample over a small synthetic database in its window, active
// in the frame with its tool-bar buttons, a column locked and one selected; its options and find boxes, the print
// preview of its listing and the column pop-up with hidden fields.
#pragma once

#include <QString>

class TMDIClient;
class TWindow;

// Opens the window in client, grabs frame, and writes table-window.png, case-options-box.png, find-box.png,
// table-preview.png and table-column-popup.png into folder; false when a picture failed.
bool WriteTableWindowPictures(const QString& folder, TMDIClient& client, TWindow& frame);
