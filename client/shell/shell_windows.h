// The windows the shell opens but later parts of the program make: the session windows of the six kinds, the
// result-matrix windows and the table window. The shell asks for them through TShellWindows; until those parts
// install theirs, stand-in windows answer: plain MDI children captioned with the kind and the file, with the
// window class names of the windows they stand for, that keep what they were given (the matrix, the open file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QmFile;
class TMDIChild;
class TMDIClient;
class TSession;
class VellMatrix3;

// What a session window offers the shell.
class TSessionWindow {
 public:
  virtual ~TSessionWindow() = default;
  // Every page of its dialog counts as unchanged.
  virtual void ClearPagesModified() = 0;
};

class TShellWindows {
 public:
  // Raised by a session window whose opening the user cancelled (a database left missing, a change of database
  // declined): the opener then says nothing more.
  class xOpenCancelled {};

  virtual ~TShellWindows() = default;

  // Each makes a window object as a child of client (which owns it), not yet created; path names its file (empty:
  // none, untitled).
  // The result window of the session's kind; it takes the matrix over and copies the session.
  virtual TMDIChild& MakeMatrixWindow(TMDIClient& client, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                                      const std::string& path) = 0;
  // The table window; it takes the open file over and copies the session when there is one.
  virtual TMDIChild& MakeTableWindow(TMDIClient& client, const TSession* session, std::unique_ptr<QmFile> file,
                                     const std::string& path) = 0;
  // The session window of kind (TSession::Kind): a copy of session, or a new session when null.
  virtual TMDIChild& MakeSessionWindow(TMDIClient& client, int32_t kind, const TSession* session,
                                       const std::string& path) = 0;

  // After a new session window was created: its pages count as unchanged (a session window's; others keep theirs).
  virtual void ClearModified(TMDIChild& window);
  // After a result window was created for a job's fresh result: its grid counts as modified, so that closing it
  // asks whether to save the result; nothing by default.
  virtual void SetModified(TMDIChild& window);
  // The referent-rate session that an MP-SIR session window holds to be shown in a window of its own (the hold is
  // cleared); none by default.
  virtual std::unique_ptr<TSession> TakeWaitingRateSession(TMDIChild& window);
  // Whether the session window's dialog had loaded its session before a failure (the failure is then reported by
  // the caller; otherwise the dialog has told the user already).
  virtual bool HasLoadedSession(TMDIChild& window);
  // The result grids' defaults from the preferences: font face and size (when given) and gray printed headers.
  virtual void SetGridDefaults(const std::string& fontName, int32_t pointSize, bool printGrayHeaders);
};

// The installed windows, by default the stand-ins.
TShellWindows& GetShellWindows();
// Installs windows (null: the stand-ins) and answers the ones replaced (null for the stand-ins).
TShellWindows* SetShellWindows(TShellWindows* windows);

// The window class names of the session windows by kind, and of the result windows.
const char* SessionWindowClass(int32_t kind);
const char* MatrixWindowClass(int32_t kind);
constexpr const char* kTableWindowClass = "TMDITable";
