// The table tests of the checks before a run: a sample's text form with some keys changed, opened by File Open in the
// program and executed there, then run by run-session, is refused alike: the program shows the refusal's box (after
// any questions and warnings the run asks first, each answered Yes or OK) on the tab of what it refuses, and
// run-session ends with status 1 in one line of the box's words that names where the session holds what it refuses.
#pragma once

#include <string>
#include <vector>

#include "tests/apps/run_session/session_edit.h"
#include "tests/client/sessionui/windows/sample_fixture.h"
#include "tests/support/io_test_support.h"

namespace session_test {

// The session of the edits, written into the folder; its path.
std::string EditedSession(const std::vector<session_edit::Edit>& edits, const io_test::TempDir& folder);
// The last line of a text, without its line end.
std::string LastLine(std::string text);
// The lines run-session states after "run-session: ", other than its progress.
std::vector<std::string> StatedLines(const std::string& errors);

// A box the run shows before the refusal, answered Yes (a question) or OK (a warning or a notice). A warning box
// ("WarningRepeatBox") is recognised by the beginning of its words; any other box by its whole text.
struct TBoxOnTheWay {
  std::string text;
  bool warningBox = false;
};

struct TPreRunRefusal {
  const char* what;
  // The changes, the first of a sample (its file name, "mpsir.vm"), each later one of the text the one before made.
  std::vector<session_edit::Edit> edits = {};
  std::vector<TBoxOnTheWay> before = {};
  // The refusal's box: its words (the beginning of a warning box's), caption and MB_ type (0 for a warning box), and
  // the tab the dialog shows after it (-1: not checked).
  std::string box;
  std::string caption = "Execute";
  uint32_t type = MB_OK | MB_ICONEXCLAMATION;
  int tab = -1;
  // run-session's last line after "run-session: ".
  std::string line;
};

class PreRunRefusalTest : public SampleFixture {
 protected:
  // Opens the case's session in the program, executes it and expects the boxes; then runs it with run-session and
  // expects status 1 and the line. Failures name the case.
  void ExpectRefusedAlike(const TPreRunRefusal& refusal);
  // Writes the case's session into the folder (its path into path) and opens it by File Open: its window, or null
  // (a failure) where it does not open.
  TMDISession* OpenEditedSession(const TPreRunRefusal& refusal, const io_test::TempDir& folder, std::string& path);
  // The session at path opened in the program and executed, each box answered Yes or OK; then run by run-session:
  // status 0, the lines it states (StatedLines), and the cells of the program's job.
  void ExpectRunsAlike(const std::string& path, const io_test::TempDir& folder, const std::vector<TBoxOnTheWay>& boxes,
                       const std::vector<std::string>& lines);
  // The boxes the next Execute shows before its job or its refusal, each answered Yes or OK.
  void AnswerBoxesOnTheWay(const std::vector<TBoxOnTheWay>& boxes);
  // run-session on the session ends with status 1 and the refusal's line.
  static void ExpectRunSessionRefuses(const std::string& path, const io_test::TempDir& folder,
                                      const TPreRunRefusal& refusal);
};

}  // namespace session_test
