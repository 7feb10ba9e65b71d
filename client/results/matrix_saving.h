// Saving a result window's matrix into a matrix file, with the "Saving matrix" progress dialog where the matrix is
// large and the messages of a failed save.
#pragma once

class TSession;
class TWindow;
class VellMatrix3;

// Whether a save shows progress: rate and frequency results of more than 5000 cells (rows x columns x pages of the
// session), survival, MP-SIR and prevalence results of more than 250 pages, any other kind always.
bool SavesWithProgress(const TSession& session, const VellMatrix3& matrix);

// Saves matrix into target (WriteMatrixFile of the engine: the header comes from source, the file the matrix lives
// in, or target, else from session). The progress dialog is owned by owner and its Cancel works only with
// allowCancel. True on success; false after a cancel (nothing shown), a library exception (shown in the exception
// dialog) or any other failure (nothing shown). After a failure target, source and the matrix are as they were.
// Without targetHeader an existing target other than source counts as absent (a Save As over another file).
bool WriteMatrixFile(TWindow* owner, const char* target, VellMatrix3& matrix, const TSession& session, bool allowCancel,
                     const char* source, bool targetHeader = true);
