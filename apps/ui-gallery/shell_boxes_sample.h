// The gallery's pictures of the shell's shared boxes: a warning with a link and the do-not-show-again check, a
// question, the order, About, citation, server-version (mode 0) and server-address boxes, a resizable dialog with a
// filled multi-column list and variable tree, the preferences, and the matrix properties, export options, column
// names and MP-SIR rate export boxes.
#pragma once

#include <QString>

#include <string>

// Makes each box modeless with sample contents and writes its PNG into folder; false when a picture failed. The
// matrix boxes show the result matrix file (a frequency result written by run-session --out), or without one an
// empty matrix of an in-code frequency session. The preferences show sample locations of the settings.
bool WriteShellBoxPictures(const QString& folder, const std::string& matrixFile);
