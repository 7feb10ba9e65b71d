// What the opened database and the variable checks need from the subsystems above them: the message boxes and the
// two small dialogs of the variable checks, the reader of a referent-rate table file, and the session dialog whose
// session the variable routines touch. The program's window and dialog layers install their own at start-up;
// until then headless stand-ins answer (headless_database_services.h). GUI thread only.
#pragma once

#include <cstdint>

class CBFFile;
class TSession;
class TVarCounter;
class TWindow;

enum class TBoxButtons { kOk, kYesNo };
enum class TBoxIcon { kExclamation, kQuestion, kStop, kInformation };

// The answers of a message box.
constexpr int32_t kBoxOk = 1;
constexpr int32_t kBoxYes = 6;
constexpr int32_t kBoxNo = 7;

class TDatabaseUI {
 public:
  virtual ~TDatabaseUI() = default;

  // A message box on parent (none: the application's main window); kBoxOk, kBoxYes or kBoxNo.
  virtual int32_t ShowMessageBox(TWindow* parent, const char* text, const char* caption, TBoxButtons buttons,
                                 TBoxIcon icon) = 0;
  // The warning box with a do-not-show-again check ("WarningRepeatBox"); its result.
  virtual int32_t ShowWarningRepeat(TWindow* parent, const char* caption, const char* text, const char* helpText,
                                    int32_t setting, bool flag) = 0;
  // The rejected-variable dialog ("RejectedVarBox") listing the counter's rejected variables; its result.
  virtual int32_t ShowRejectedVariables(TWindow* parent, TVarCounter& counter, const char* caption, bool firstFlag,
                                        bool secondFlag) = 0;
};

class TRateTableReader {
 public:
  virtual ~TRateTableReader() = default;

  // Reads a referent-rate table (a case-listing table container) into the session and opens its records in file;
  // true on success. Damaged or foreign files raise the reader's own exceptions or give false.
  virtual bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) = 0;
};

// The session dialog that owns an opened database.
class TVELLDialogInterface {
 public:
  virtual ~TVELLDialogInterface() = default;

  virtual TWindow* GetWindow() = 0;
  // The session the dialog edits.
  virtual TSession& GetSession() = 0;
  // Marks every created page changed and the session edited.
  virtual void SetPagesModified() = 0;
};

// The installed services; installing null brings the headless stand-in back.
TDatabaseUI& GetDatabaseUI();
void SetDatabaseUI(TDatabaseUI* ui);
TRateTableReader& GetRateTableReader();
void SetRateTableReader(TRateTableReader* reader);
