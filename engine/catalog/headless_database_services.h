// The database services without windows and without the subsystems above: they answer as a user who closes every
// box (OK, or No where No is offered) unless a test scripts the answers, and record what was asked, so that what the
// variable routines showed can be checked. Installed while nothing else is (database_services.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/catalog/database_services.h"

struct TShownBox {
  // "message", "warning" or "rejected".
  std::string kind;
  std::string caption;
  std::string text;
  TBoxButtons buttons = TBoxButtons::kOk;
  TBoxIcon icon = TBoxIcon::kExclamation;
  // The warning box's setting and flag, or the rejected-variable dialog's two flags.
  int32_t setting = 0;
  bool firstFlag = false;
  bool secondFlag = false;
};

class THeadlessDatabaseUI : public TDatabaseUI {
 public:
  int32_t ShowMessageBox(TWindow* parent, const char* text, const char* caption, TBoxButtons buttons,
                         TBoxIcon icon) override;
  int32_t ShowWarningRepeat(TWindow* parent, const char* caption, const char* text, const char* helpText,
                            int32_t setting, bool flag) override;
  int32_t ShowRejectedVariables(TWindow* parent, TVarCounter& counter, const char* caption, bool firstFlag,
                                bool secondFlag) override;

  std::vector<TShownBox> shown;
  // Taken in order by the boxes; when none is left a box answers kBoxOk, or kBoxNo when it offers Yes and No.
  std::deque<int32_t> answers;

 private:
  int32_t Answer(int32_t otherwise);
};

// Without a script no table can be read.
class THeadlessRateTableReader : public TRateTableReader {
 public:
  bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override;

  std::function<bool(const char* fileName, TSession& session, CBFFile& file)> script;
};
