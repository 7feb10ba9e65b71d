// The gallery's result windows: a rate window (on a crude-rates result file, or on a rate matrix built in code)
// active in the frame with its tool-bar buttons and page selector, a survival window on a hand-built matrix, the six
// matrix options boxes and the number filter box.
#pragma once

#include <QString>

#include <string>

class TMDIClient;
class TWindow;

// Opens the two windows in client, grabs frame with the rate window active, and writes each PNG into folder; false
// when a picture failed.
bool WriteResultWindowPictures(const QString& folder, TMDIClient& client, TWindow& frame, const std::string& ratesFile);
