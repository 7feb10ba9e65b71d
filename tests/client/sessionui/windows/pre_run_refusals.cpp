/*
 * Drives the session window and the run-session program over the same edited session file and
 * compares the outcome. The boxes are scripted before the run starts, in the order they will
 * appear; the window is then run, its session windows are closed, and the program gets the same
 * path. A refusal must start no job in the window and end the program with status 1, while a run
 * must give equal cells on both sides.
 */
#include "tests/client/sessionui/windows/pre_run_refusals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/jobs/mdi_thread.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/vell_dialog.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {

namespace {

// The text of a warning box.
constexpr int kWarningTextId = 22010;

// The callback runs after this function has returned, so it holds its own copy of the text. The
// text check does not stop the test, so OK is still clicked and the box closes.
void ExpectWarningBox(TScriptedModalHost& ui, const std::string& beginning) {
  ui.ExpectDialog("WarningRepeatBox", [beginning](TDialogDriver& box) {
    const std::string shown = box.GetText(kWarningTextId);
    EXPECT_TRUE(shown.starts_with(beginning) || shown.starts_with("WARNING!\n\n" + beginning)) << shown;
    box.Click(IDOK);
  });
}

bool JobStarted(TMDIClient& client) {
  bool started = false;
  client.ForEach([&started](TWindow& child) {
    started = started || (dynamic_cast<TMDIThread*>(&child) != nullptr && child.IsWindow());
  });
  return started;
}

}  // namespace

// Chains the edits: the first reads its own sample, and later ones read the file "session" that
// TextForm left in the folder, whatever sample they name. An empty list gives an empty path.
std::string EditedSession(const std::vector<session_edit::Edit>& edits, const io_test::TempDir& folder) {
  std::string path;
  for (session_edit::Edit edit : edits) {
    // Declared outside the condition because edit.sample points into it during the call of
    // TextForm.
    const std::string before = folder.Path("session");
    if (!path.empty()) {
      edit.sample = before.c_str();
    }
    path = session_edit::TextForm(edit, folder.Path());
  }
  return path;
}

std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  // Without a line break find_last_of gives npos, and npos + 1 is 0, so the whole text is
  // returned.
  return text.substr(text.find_last_of('\n') + 1);
}

std::vector<std::string> StatedLines(const std::string& errors) {
  std::vector<std::string> lines;
  const std::string prefix = "run-session: ";
  for (size_t at = 0; at < errors.size();) {
    // Clamped to the size for a last line without a break; npos + 1 would wrap to 0 and the loop
    // would start over.
    const size_t end = std::min(errors.find('\n', at), errors.size());
    if (errors.compare(at, prefix.size(), prefix) == 0) {
      lines.push_back(errors.substr(at + prefix.size(), end - at - prefix.size()));
    }
    at = end + 1;
  }
  return lines;
}

void PreRunRefusalTest::ExpectRunsAlike(const std::string& path, const io_test::TempDir& folder,
                                        const std::vector<TBoxOnTheWay>& boxes, const std::vector<std::string>& lines) {
  ASSERT_TRUE(Client().OpenFile(path));
  TMDISession* window = LastSessionWindow();
  ASSERT_NE(window, nullptr);
  AnswerBoxesOnTheWay(boxes);
  const std::string cells = Run(*window);
  EXPECT_TRUE(ui.Done());
  CloseSessionWindows();

  const std::string table = folder.Path("cells.tsv");
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path, "--cells", table}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(StatedLines(run.errors), lines);
  // Two empty tables would compare as equal, so the window must have produced cells.
  EXPECT_FALSE(cells.empty());
  EXPECT_EQ(FirstDifference(cells, io_test::ReadAll(table)), "");
}

void PreRunRefusalTest::AnswerBoxesOnTheWay(const std::vector<TBoxOnTheWay>& boxes) {
  for (const TBoxOnTheWay& box : boxes) {
    if (box.warningBox) {
      ExpectWarningBox(ui, box.text);
    } else {
      ui.ExpectBox(box.text, "Execute").Answer(IDYES);
    }
  }
}

void PreRunRefusalTest::ExpectRefusedAlike(const TPreRunRefusal& refusal) {
  SCOPED_TRACE(refusal.what);
  const io_test::TempDir folder;
  std::string path;
  TMDISession* window = OpenEditedSession(refusal, folder, path);
  ASSERT_NE(window, nullptr);
  AnswerBoxesOnTheWay(refusal.before);
  if (refusal.type == 0) {
    ExpectWarningBox(ui, refusal.box);
  } else {
    ui.ExpectBox(refusal.box, refusal.caption).WithType(refusal.type).Answer(IDOK);
  }
  window->DoCommand(TMDISession::kExecuteCommand);
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(JobStarted(Client()));
  // Read while the session window is still open.
  if (refusal.tab >= 0) {
    EXPECT_EQ(window->Dialog().GetTab()->Current, refusal.tab);
  }
  CloseSessionWindows();
  ExpectRunSessionRefuses(path, folder, refusal);
}

// Returns a pointer, so it cannot use ASSERT; the caller checks for null.
TMDISession* PreRunRefusalTest::OpenEditedSession(const TPreRunRefusal& refusal, const io_test::TempDir& folder,
                                                  std::string& path) {
  path = EditedSession(refusal.edits, folder);
  EXPECT_TRUE(Client().OpenFile(path));
  return LastSessionWindow();
}

void PreRunRefusalTest::ExpectRunSessionRefuses(const std::string& path, const io_test::TempDir& folder,
                                                const TPreRunRefusal& refusal) {
  const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path}, folder.Path());
  EXPECT_EQ(run.status, 1) << run.errors;
  // Earlier lines may report boxes passed on the way, so the refusal is looked for in the last
  // one.
  EXPECT_EQ(LastLine(run.errors), "run-session: " + refusal.line) << run.errors;
}

}  // namespace session_test
