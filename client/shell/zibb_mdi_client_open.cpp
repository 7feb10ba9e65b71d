// File opening of the MDI client: every way of opening a file ends in OpenFile, which tries the readers in a fixed
// order (a result matrix, a case-listing table or any data file, a session in its binary then its text form), so
// that a file's kind never comes from its extension (only the data-file fallback looks at it).
#include <memory>
#include <string>

#include "client/shell/exception_dialog.h"
#include "client/shell/qel_app.h"
#include "client/shell/shell_windows.h"
#include "client/shell/splash_window.h"
#include "client/shell/table_file.h"
#include "client/shell/zibb_mdi_client.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_type.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "platform/ui/cursor.h"

namespace {

// Finds out what a file holds by letting one reader after another try it, and opens the matching
// child window. A reader that returns false passes the file on to the next; an exception that
// leaves a reader ends the search and becomes a message box in OpenFile, except that a matrix of
// the wrong version may still yield its session. Sessions go through CreateSessionWindow, which
// checks the data locations first. The menu commands set up the application's shared dialog data
// and then hand each chosen path to OpenFile.
constexpr const char* kUnknownType = "ALERT:\n\nFile is of unknown type.";
// A binary session record is longer than this.
constexpr int32_t kShortestSession = 7;
// The matrix file's signature and version, skipped to extract its session.
constexpr int32_t kMatrixHeader = 6;

// Pairs of description and patterns, each part ended by a bar. The dialog counts the pairs from 1,
// and OpenFilesOfKind receives that number: 3 is the frequency pair, 8 the case listing pair.
// Inserting or reordering pairs shifts the numbers the commands must pass.
constexpr const char* kOpenFilter =
    "All Files (*.*)|*.*|"
    "All Orbalux Files (*.vf; *.vfm; *.vi; *.vim; *.vs; *.vsm; *.vl; *.vlm; *.vp; *.vpm; *.vm; *.vmm)|"
    "*.vf;*.vfm;*.vi;*.vim;*.vs;*.vsm;*.vl;*.vlm;*.vp;*.vpm;*.vm;*.vmm|"
    "Frequency Files (*.vf; *.vfm)|*.vf;*.vfm|"
    "Rate Files (*.vi; *.vim)|*.vi;*.vim|"
    "Survival Files (*.vs; *.vsm)|*.vs;*.vsm|"
    "Prevalence Files (*.vp; *.vpm)|*.vp;*.vpm|"
    "MP-SIR Files (*.vm; *.vmm)|*.vm;*.vmm|"
    "Case Listing Files (*.vl; *.vlm)|*.vl;*.vlm|";
constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|";
// The first section of a session's text form: a text without it is no session.
constexpr const char* kSessionSection = "Session";

// A session text whose values the reader refuses: the reader's words.
struct TRefusedSession {
  // Carries only text, so that OpenFile can put the reader's words under its own heading instead
  // of showing the general exception dialog.
  std::string reason;
};

// Reads a session's text form into session. False for a text that is no session; a session text that the reader
// refuses raises TRefusedSession.
bool ReadSessionText(const std::string& path, TSession& session) {
  // The import reports only success or failure. On failure the steps below tell a text that is no
  // session from a session with refused values, because only the second deserves a reason.
  if (session.ImportFromText(path.c_str())) {
    return true;
  }
  std::unique_ptr<QmIniFile> document;
  try {
    document = std::make_unique<QmIniFile>(path.c_str(), true, false, QmIniFile::kOpenMode);
  } catch (const QmException&) {
    return false;
  }
  if (document->GetSectionIndex(kSessionSection, 0, false) < 0) {
    return false;
  }
  try {
    // Reads the text again into a throwaway session, just to make the reader raise the message
    // that the import did not pass on; the caller's session is not touched by this second reading.
    TSession refused;
    refused.ReadText(*document, false);
  } catch (const QmException& refusal) {
    throw TRefusedSession{refusal.GetErrorMessage()};
  }
  return false;
}

void AddRecentFile(const std::string& path) {
  if (TQelApp* application = GetQelApp()) {
    application->AddFile(path);
  }
}

}  // namespace

bool TZibbMDIClient::OpenFile(const std::string& path) {
  TWaitCursor wait;
  // Without a caption of its own a box is titled with the path, which tells the user which file
  // failed when several were chosen.
  const auto alert = [this, &path](const char* text, const char* caption = nullptr) {
    MessageBox(text, caption != nullptr ? caption : path, MB_ICONEXCLAMATION | MB_OK);
  };
  try {
    bool extract = false;
    bool stopped = false;
    bool opened = false;
    // This inner block catches only the matrix reader's version error, the one failure that can be
    // followed by another attempt. Answering Yes sets extract, which reaches OpenSessionFile once
    // the table reader has also declined the file.
    try {
      opened = OpenMatrixFile(path);
    } catch (const TMatrixFile::xWrongVersion&) {
      extract = MessageBox("ALERT:\n\nUnable to read matrix.  Would you like to extract the original session?", path,
                           MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
      stopped = !extract;
    }
    if (!stopped && !opened) {
      opened = OpenTableFile(path);
    }
    if (!stopped && !opened) {
      opened = OpenSessionFile(path, extract);
    }
    if (!opened) {
      alert(kUnknownType);
    }
    return opened;
  } catch (const TMatrixFile::xUnableToOpen&) {
    // Handlers are tried from top to bottom, so the specific ones must stay above those for
    // QmException and for everything else, which would otherwise take their errors and lose the
    // particular wording.
    alert("ALERT:\n\nUnable to open matrix with write access.");
  } catch (const TTableFile::xUnableToOpen&) {
    alert("ALERT:\n\nUnable to open matrix with write access.");
  } catch (const TMatrixFile::xWrongVersion&) {
    alert("ALERT:\n\nUnable to read matrix.");
  } catch (const TTableFile::xWrongVersion&) {
    alert("ALERT:\n\nUnable to read matrix.");
  } catch (const TMatrixFile::xFileNotFound&) {
    alert("ALERT:\n\nFile not found.");
  } catch (const TTableFile::xFileNotFound&) {
    alert("ALERT:\n\nFile not found.");
  } catch (const TSession::xFileNotFound&) {
    alert("ALERT:\n\nFile not found.");
  } catch (const TMatrixFile::xTempCreation&) {
    alert("ALERT:\n\nUnable to create temporary file.", "Temporary File");
  } catch (const TTableFile::xTempCreation&) {
    alert("ALERT:\n\nUnable to create temporary file.", "Temporary File");
  } catch (const TSession::xWrongVersion&) {
    alert(
        "ALERT:\n\nUnable to read session.\n\nSession may have been created with a newer version of Orbalux\nor a "
        "version prior Version 2.0.\n\nOrbalux Version 4.0 is the last version to support Version 1.x sessions.");
  } catch (const TRefusedSession& refused) {
    alert(("ALERT:\n\nUnable to read session.\n\n" + refused.reason).c_str());
  } catch (const TShellWindows::xOpenCancelled&) {
    // The user cancelled; the session window has said what there was to say.
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  } catch (...) {
    alert(kUnknownType);
  }
  return false;
}

bool TZibbMDIClient::OpenMatrixFile(const std::string& path) {
  auto matrix = std::make_unique<VellMatrix3>();
  TSession session;
  try {
    ReadMatrixFile(path.c_str(), session, *matrix);
  } catch (const TMatrixFile::xInvalidFile&) {
    // Not a matrix at all: no box here, since the table and session readers have yet to try the
    // file.
    return false;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
  TMDIChild& window = GetShellWindows().MakeMatrixWindow(*this, session, std::move(matrix), path);
  try {
    ShowChild(window);
  } catch (const QmException& exception) {
    window.Destroy();
    ShowExceptionDialog(this, exception);
    return false;
  }
  AddRecentFile(path);
  return true;
}

bool TZibbMDIClient::OpenTableFile(const std::string& path) {
  TSession session;
  auto table = std::make_unique<CBFFile>();
  std::unique_ptr<QmFile> file;
  // Points at the session read with a case listing, and becomes null below for a plain data file,
  // which has no session to give its window.
  const TSession* listing = &session;
  try {
    OpenCaseListMatrix(path.c_str(), session, *table);
    file = std::move(table);
  } catch (const TTableFile::xInvalidFile&) {
    // Lets go of the failed table before the same path is opened again as a general data file.
    table.reset();
    try {
      file = QmOpenFile(path.c_str(), QM_IO_READ, nullptr, nullptr);
    } catch (const QmFileException&) {
      // No data file either; false lets OpenFile try the file as a session.
      return false;
    }
    listing = nullptr;
  }
  TMDIChild& window = GetShellWindows().MakeTableWindow(*this, listing, std::move(file), path);
  try {
    ShowChild(window);
  } catch (...) {
    window.Destroy();
    throw;
  }
  AddRecentFile(path);
  return true;
}

bool TZibbMDIClient::OpenSessionFile(const std::string& path, bool extract) {
  if (!QmIOInterface::Exists(path.c_str())) {
    throw TSession::xFileNotFound();
  }
  // Thrown outside the try block below, so a file this short is not tried as session text either.
  if (QmIOInterface::GetFileSizeByName(path.c_str()) < kShortestSession) {
    throw TSession::xInvalidFile();
  }
  TSession session;
  // An extracted session gets no name because the path belongs to the matrix it came from; the
  // empty name makes the window untitled.
  std::string name = extract ? std::string() : path;
  try {
    QmIO stream(path.c_str(), QM_IO_READ);
    if (extract) {
      stream.Seek(kMatrixHeader, 0);
    }
    session.Read(stream);
  } catch (const TSession::xInvalidFile&) {
    // The text form is tried only for a whole file. When extracting, the bytes after the matrix
    // header are a binary session or nothing usable, so the error passes on.
    if (extract || !ReadSessionText(path, session)) {
      throw;
    }
    // A session imported from text opens untitled, so its window does not take the text file's
    // path as its name.
    name.clear();
  }
  if (CreateSessionWindow(session, name)) {
    AddRecentFile(path);
  }
  // True even when CreateSessionWindow declined: the file was recognised as a session, and false
  // would make OpenFile call its type unknown.
  return true;
}

bool TZibbMDIClient::CreateSessionWindow(const TSession& session, const std::string& name) {
  // Declared first so that it is destroyed last: the opening counts as under way through the
  // checks, their dialogs and every return or exception below.
  const TOpening opening(*this);
  CloseSplashWindow();
  const int32_t kind = session.GetSessionType();
  if (!CheckDataLocations(kind == TSession::kMpSir)) {
    return false;
  }
  TWaitCursor wait;
  DisableNewButtons();
  if (kind < TSession::kRate || kind > TSession::kPrevalence) {
    throw TSession::xInvalidFile();
  }
  TShellWindows& windows = GetShellWindows();
  TMDIChild& window = windows.MakeSessionWindow(*this, kind, &session, name);
  try {
    ShowChild(window);
  } catch (...) {
    // Asked before the window is destroyed, because the answer decides whether the error passes on
    // to the caller.
    const bool loaded = windows.HasLoadedSession(window);
    window.Destroy();
    if (loaded) {
      throw;
    }
    return true;
  }
  if (!window.IsWindow()) {
    return false;  // a page that could not work with the session closed it while it was made, and said why
  }
  if (kind == TSession::kMpSir) {
    try {
      // An MP-SIR window may hold a rate session waiting to be shown. It is taken over here and
      // opened as a second, untitled window, without another check of the data locations.
      if (const std::unique_ptr<TSession> rates = windows.TakeWaitingRateSession(window)) {
        ShowChild(windows.MakeSessionWindow(*this, TSession::kRate, rates.get(), ""));
      }
    } catch (...) {
      // The referent-rate window is an extra: the MP-SIR window is open either way.
    }
  }
  return true;
}

void TZibbMDIClient::OpenFilesOfKind(int filterIndex) {
  TQelApp* application = GetQelApp();
  if (application == nullptr) {
    return;
  }
  application->SetFileFilter(kOpenFilter);
  application->GetDialogData().FilterIndex = filterIndex;
  // The dialog data outlives each command, so the "txt" left by a text import has to be cleared
  // here.
  application->GetDialogData().DefExt.clear();
  OpenChosenFiles("File Open");
}

void TZibbMDIClient::CmImportFromText() {
  TQelApp* application = GetQelApp();
  if (application == nullptr) {
    return;
  }
  application->SetFileFilter(kTextFilter);
  application->GetDialogData().DefExt = "txt";
  OpenChosenFiles("File Import");
}

// Needs the application to exist; both callers return early when it does not.
void TZibbMDIClient::OpenChosenFiles(const char* caption) {
  TQelApp& application = *GetQelApp();
  TOpenSaveData& data = application.GetDialogData();
  data.Flags |= OFN_ALLOWMULTISELECT;
  data.FileName.clear();
  data.FileNames.clear();
  // Reset so that an error left from an earlier dialog is not taken for this one's. A plain cancel
  // leaves it 0 and ends without a box.
  data.Error = 0;
  if (application.OpenFileDialog(this)) {
    // Files are opened one after another, and a failure OpenFile has reported does not keep the
    // remaining ones from being tried.
    for (const std::string& path : data.GetSelectedPaths()) {
      OpenFile(path);
    }
  } else if (data.Error == FNERR_BUFFERTOOSMALL) {
    MessageBox("ERROR:\n\nToo many files selected.", caption, MB_ICONEXCLAMATION | MB_OK);
  }
  // Multiple selection is taken off again because other users of the application's dialog data
  // share these flags.
  data.Flags &= ~OFN_ALLOWMULTISELECT;
}
