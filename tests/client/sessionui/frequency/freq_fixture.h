// What the frequency and case-listing dialog tests share: session windows of the two kinds on the generated
// registry database, and the session variables the checks are tried on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/caselisting/case_list_dialog.h"
#include "client/sessionui/frequency/freq_dialog.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {

// A session window of the frequency kind.
class TFreqTestWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  const char* GetClassName() const override { return "TMDIFreqSession"; }
  TFreqDialog& Freq() const { return static_cast<TFreqDialog&>(Dialog()); }
};

// A session window of the case-listing kind.
class TCaseTestWindow : public TMDISession {
 public:
  using TMDISession::TMDISession;
  const char* GetClassName() const override { return "TMDICaseSession"; }
  TCaseListDialog& Case() const { return static_cast<TCaseListDialog&>(Dialog()); }
};

// A session variable of that many groupings, "0" to "count - 1".
TSessionVar SizedVariable(const std::string& name, int32_t dimension, int32_t count);
// A table at one of the matrix-size limits of the frequency and rate sessions, or one grouping beyond it: variables
// of these groupings on the rows, columns and pages, and the refusal ("" when the table passes).
struct TMatrixSizeCase {
  std::vector<int32_t> rows;
  std::vector<int32_t> columns;
  std::vector<int32_t> pages;
  std::string refusal;
};
// Cells, cells per page, rows and pages, each at its limit and beyond it.
const std::vector<TMatrixSizeCase>& MatrixSizeCases();
// The case's variables V0, V1, ... added to the session: rows, then columns, then pages.
void AddSizedVariables(TSession& session, const TMatrixSizeCase& sizes);
// A session variable of the groupings given as value texts (values up to 100), of the type (Not Specified
// unless given).
TSessionVar GroupedVariable(const std::string& name, int32_t dimension, const std::vector<std::string>& values,
                            int32_t type = TSessionVar::kNotSpecified);

class FreqFixture : public SessionFixture {
 protected:
  FreqFixture();
  ~FreqFixture() override { CloseSessionWindows(); }

  // A created frequency session window on the session (a new session when null); the dialog's database is the one
  // of that ID.
  TFreqTestWindow& FreqWindow(const TSession* session, int32_t databaseId = 1);
  TCaseTestWindow& CaseWindow(const TSession* session, int32_t databaseId = 1);
  // A stored session of the statistic (edited, so the defaults stay away) on database 1.
  static TSession Stored(int32_t statistic = statistic_codes::kFrequency);
};

}  // namespace session_test
