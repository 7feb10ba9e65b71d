// The gallery's case-listing window: the case-listing sample over a small synthetic database in its window, active
// in the frame with its tool-bar buttons, a column locked and one selected; and its options box.
#pragma once

#include <QString>

class TMDIClient;
class TWindow;

// Opens the window in client, grabs frame, and writes table-window.png and case-options-box.png into folder; false
// when a picture failed.
bool WriteTableWindowPictures(const QString& folder, TMDIClient& client, TWindow& frame);
