// Saving the listing of a case-listing window as a case-listing table file (".vlm"), under a progress dialog
// "Saving matrix", and opening the listing again from the saved file.
//
// The new file is written beside the target and opened with OpenCaseListMatrix before it replaces the target, so
// that saving over the file the listing came from reads every record before any byte of that file changes, and a
// failure leaves the target and the open listing as they were.
#pragma once

class CBFFile;
class TSession;
class TWindow;

// True when the file was written and the listing (file and session) opened again from it. False after a cancel or
// a failed opening of the new file (no message), or after any other library exception (shown in the exception box
// owned by parent). allowCancel enables the progress dialog's Cancel.
bool SaveCaseListMatrix(TWindow* parent, const char* fileName, CBFFile* file, TSession* session, bool allowCancel);
