// The gallery's pictures of the shell's shared boxes: a warning with a link and the do-not-show-again check, a
// question, the order, About, citation, server-version (mode 0) and server-address boxes, and a resizable dialog
// with a filled multi-column list and variable tree.
#pragma once

#include <QString>

// Makes each box modeless with sample contents and writes its PNG into folder; false when a picture failed.
bool WriteShellBoxPictures(const QString& folder);
