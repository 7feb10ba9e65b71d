// Opening files: each kind of file in the window of its kind, every failure in its own words, the open and import
// dialogs with one or several files, the open requests of the result windows and files dropped on the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/shell/shell_ids.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "platform/ui/drop_info.h"
#include "tests/client/shell/open_fixtures.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

// Opens files through each route the program has: a direct call, the open and import dialogs,
// window messages, a drop on the frame and the command line. The fixtures write real files first;
// a test then scripts the boxes it expects, opens the files and compares the windows that appeared
// with NewWindows. Windows are compared as class and title together, so a file opened in the wrong
// kind of window fails even if its path is right. Since NewWindows moves a mark forward with every
// call, the order of the checks matters.
constexpr const char* kUnknownType = "ALERT:\n\nFile is of unknown type.";

class OpenTest : public ShellFixture {
 protected:
  // A valid location is added before Start, so that no question about data locations comes between
  // a file and its window.
  OpenTest() { AddValidLocation(1); }

  // The windows opened since the last call.
  std::vector<std::string> NewWindows() {
    // Takes the windows past the mark seen_ and moves the mark to the end: with seen_ at 2 and
    // three windows, the third is answered. This relies on Windows listing them in the order of
    // opening. The limit by min keeps the start inside the list if windows have closed meanwhile.
    std::vector<std::string> all = Windows();
    std::vector<std::string> added(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return added;
  }
  // Counts from 0, the file opened last.
  std::string RecentFile(int n) {
    std::string path;
    application->GetEntry(CM_RECENTFILE + static_cast<uint32_t>(n), path);
    return path;
  }

  // The number of windows that NewWindows had found at its last call.
  size_t seen_ = 0;
};

TEST_F(OpenTest, EveryKindOfFileOpensInTheWindowOfItsKindOrIsToldWhy) {
  Start();
  const std::string d = Folder("files");
  // The session is written first and then damaged in memory, so apart from the one changed byte it
  // is a regular file.
  std::string damagedSession = io_test::ReadAll(WriteSession(d + "/new.vi", statistic_codes::kCrudeRates));
  damagedSession[6] = 112;  // the session record's version
  io_test::WriteAll(d + "/new.vi", damagedSession);
  const TSession listing = SessionOf(statistic_codes::kCaseListing);
  // Six bytes reach just to the end of a matrix file's version, which sits in bytes 4 and 5, with
  // nothing after it.
  io_test::WriteAll(d + "/six", "abcdef");
  io_test::WriteAll(d + "/notes.txt", "These are notes, not a session.\n");
  // Version 104 instead of 106 makes the matrix unreadable while the session stored in the file
  // can still be extracted. The file is used by two cases, one for each answer to that question.
  const std::string older = WriteMatrix(d + "/older.vim", statistic_codes::kRelativeSurvival, 104);
  struct Box {
    std::string text;
    std::string caption;
    // IDOK also tells the loop below that the box is a plain alert; another answer stands for a
    // question with Yes and No.
    int answer = IDOK;
  };
  struct Case {
    std::string path;
    std::vector<Box> boxes;
    std::vector<std::string> windows;
    // What OpenFile must return. The recent file list is expected to change only when this is
    // true.
    bool opened;
  };
  // Building this list writes the files, so they are all in place before the first one is opened.
  // The kind of window follows from the content and not from the name: a rate session saved as
  // saved-as-rate.vs still opens as a rate session.
  const std::vector<Case> cases = {
      {WriteMatrix(d + "/r.vim", statistic_codes::kCrudeRates),
       {},
       {"TMDIIncidenceMatrix Rate Matrix - " + d + "/r.vim"},
       true},
      {WriteMatrix(d + "/f.vfm", kFrequencyStatistic),
       {},
       {"TMDIIncidenceMatrix Frequency Matrix - " + d + "/f.vfm"},
       true},
      {WriteMatrix(d + "/c.vim", statistic_codes::kCaseListing),
       {},
       {"TMDIIncidenceMatrix Case Listing Matrix - " + d + "/c.vim"},
       true},
      {WriteMatrix(d + "/s.vsm", statistic_codes::kRelativeSurvival),
       {},
       {"TMDISurvivalMatrix Survival Matrix - " + d + "/s.vsm"},
       true},
      {WriteMatrix(d + "/m.vmm", statistic_codes::kMpSir), {}, {"TMDISIRMatrix MP-SIR Matrix - " + d + "/m.vmm"}, true},
      {WriteMatrix(d + "/p.vpm", statistic_codes::kCrudePrevalence),
       {},
       {"TMDIPrevMatrix Limited-Duration Prevalence Matrix - " + d + "/p.vpm"},
       true},
      {record_test::WriteCaseListFile(d, "listing", &listing), {}, {"TMDITable Table - " + d + "/listing.vlm"}, true},
      {WriteDataFile(d, "cases"), {}, {"TMDITable Table - " + d + "/cases.cbf"}, true},
      {WriteSession(d + "/r.vi", statistic_codes::kCrudeRates),
       {},
       {"TMDIRateSession Rate Session - " + d + "/r.vi"},
       true},
      {WriteSession(d + "/s.vs", statistic_codes::kRelativeSurvival),
       {},
       {"TMDISurvSession Survival Session - " + d + "/s.vs"},
       true},
      {WriteSession(d + "/c.vl", statistic_codes::kCaseListing),
       {},
       {"TMDICaseSession Case Listing Session - " + d + "/c.vl"},
       true},
      {WriteSession(d + "/f.vf", kFrequencyStatistic),
       {},
       {"TMDIFreqSession Frequency Session - " + d + "/f.vf"},
       true},
      {WriteSession(d + "/m.vm", statistic_codes::kMpSir),
       {},
       {"TMDISIRSession MP-SIR Session - " + d + "/m.vm"},
       true},
      {WriteSession(d + "/p.vp", statistic_codes::kCrudePrevalence),
       {},
       {"TMDIPrevSession Limited-Duration Prevalence Session - " + d + "/p.vp"},
       true},
      {WriteSession(d + "/saved-as-rate.vs", statistic_codes::kCrudeRates),
       {},
       {"TMDIRateSession Rate Session - " + d + "/saved-as-rate.vs"},
       true},
      {WriteTextSession(d + "/text.vi", statistic_codes::kCrudeRates),
       {},
       {"TMDIRateSession Rate Session - Untitled"},
       true},
      {older,
       {{"ALERT:\n\nUnable to read matrix.  Would you like to extract the original session?", older, IDYES}},
       {"TMDISurvSession Survival Session - Untitled"},
       true},
      {older,
       {{"ALERT:\n\nUnable to read matrix.  Would you like to extract the original session?", older, IDNO},
        {kUnknownType, older}},
       {},
       false},
      {d + "/six", {{kUnknownType, d + "/six"}}, {}, false},
      {d + "/notes.txt", {{kUnknownType, d + "/notes.txt"}}, {}, false},
      {d + "/missing.vi", {{"ALERT:\n\nFile not found.", d + "/missing.vi"}}, {}, false},
      {d + "/new.vi",
       {{"ALERT:\n\nUnable to read session.\n\nSession may have been created with a newer version of Orbalux\nor a "
         "version prior Version 2.0.\n\nOrbalux Version 4.0 is the last version to support Version 1.x sessions.",
         d + "/new.vi"}},
       {},
       false},
  };
  // Carried from case to case, so that a file that fails to open is checked against the last one
  // that did.
  std::string newest;
  for (const Case& c : cases) {
    for (const Box& box : c.boxes) {
      // The boxes are queued in the order they must appear. Refusing to extract the session brings
      // two: first the question, then the alert about the unknown type.
      ui.ExpectBox(box.text, box.caption)
          .Answer(box.answer)
          .WithType(box.answer == IDOK ? MB_ICONEXCLAMATION | MB_OK : MB_YESNO | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(Client().OpenFile(c.path), c.opened) << c.path;
    // Called once for each case, even where no window is expected, so that the mark is right for
    // the next one.
    EXPECT_EQ(NewWindows(), c.windows) << c.path;
    if (c.opened) {
      newest = c.path;
    }
    // The path counts even where the window is untitled, as with the session in text form or the
    // one extracted from the older matrix.
    EXPECT_EQ(RecentFile(0), newest) << "only an opened file becomes the newest recent file: " << c.path;
    // A box left over here would otherwise be taken by the next case and blamed on the wrong file.
    EXPECT_TRUE(ui.Done()) << c.path;
  }
}

TEST_F(OpenTest, SeveralChosenFilesOpenInTheDialogsOrderAndTooManyOpenNone) {
  Start();
  const std::string d = Folder("files");
  const std::string b = WriteMatrix(d + "/b.vim", statistic_codes::kCrudeRates);
  const std::string a = WriteMatrix(d + "/a.vsm", statistic_codes::kRelativeSurvival);
  // The missing file stands between two good ones, to show that its failure does not stop the
  // files after it.
  ui.ExpectFileOpen().Choose({b, d + "/gone.vim", a});
  ui.ExpectBox("ALERT:\n\nFile not found.", d + "/gone.vim");
  Command(CM_OPENANY);
  EXPECT_EQ(NewWindows(), (std::vector<std::string>{"TMDIIncidenceMatrix Rate Matrix - " + b,
                                                    "TMDISurvivalMatrix Survival Matrix - " + a}));
  EXPECT_EQ(RecentFile(0), a);
  // The missing file takes no place in the list, so the first file opened directly follows the
  // last.
  EXPECT_EQ(RecentFile(1), b);

  std::vector<std::string> many;
  // The eighty names alone come to 2,950 characters, ten of 36 and seventy of 37, before any
  // folder is added. None of the files exists, so if one were tried, a "File not found" box would
  // come instead of the expected error.
  for (int i = 0; i < 80; ++i) {
    many.push_back(d + "/a-rather-long-result-file-name-" + std::to_string(i) + ".vim");
  }
  ui.ExpectFileOpen().Choose(many);
  ui.ExpectBox("ERROR:\n\nToo many files selected.", "File Open").WithType(MB_ICONEXCLAMATION | MB_OK);
  Command(CM_OPENRATE);
  EXPECT_TRUE(NewWindows().empty());
}

TEST_F(OpenTest, ImportFromTextOpensATextSessionUntitled) {
  Start();
  const std::string text = WriteTextSession(Folder("files") + "/survival.txt", statistic_codes::kRelativeSurvival);
  ui.ExpectFileOpen().Choose({text});
  Command(CM_IMPORTTEXT);
  EXPECT_EQ(NewWindows(), std::vector<std::string>{"TMDISurvSession Survival Session - Untitled"});
  // Sixty copies of one path, made distinct below by a number after the extension. They are not
  // written either, as the import has to refuse them before opening any.
  std::vector<std::string> many(60, Path("files") + "/a-text-session-with-a-long-name.txt");
  for (size_t i = 0; i < many.size(); ++i) {
    many[i] += std::to_string(i);
  }
  ui.ExpectFileOpen().Choose(many);
  // The words are those of the open dialog; only the caption tells which command refused.
  ui.ExpectBox("ERROR:\n\nToo many files selected.", "File Import");
  Command(CM_IMPORTTEXT);
}

TEST_F(OpenTest, ASessionTextSavedByAnotherEditorOpens) {
  Start();
  const std::string d = Folder("files");
  const std::string text = io_test::ReadAll(WriteTextSession(d + "/saved.txt", statistic_codes::kCrudeRates));
  // A byte-order mark before the first line, and a lone CR after the last one.
  for (const std::string& changed : {"\xEF\xBB\xBF" + text, text + "\r"}) {
    // Both variants go to the same path in turn, so the second opening must read the file afresh.
    io_test::WriteAll(d + "/edited.txt", changed);
    EXPECT_TRUE(Client().OpenFile(d + "/edited.txt"));
    // The mark and the lone CR are not taken as content that makes the type unknown: a rate
    // session opens for each variant.
    EXPECT_EQ(NewWindows(), std::vector<std::string>{"TMDIRateSession Rate Session - Untitled"});
    EXPECT_TRUE(ui.Done());
  }
}

TEST_F(OpenTest, ASessionTextWithAValueTheReaderRefusesIsToldInTheReadersWords) {
  Start();
  const std::string text = WriteTextSession(Folder("files") + "/survival.txt", statistic_codes::kRelativeSurvival);
  std::string content = io_test::ReadAll(text);
  const std::string key = "Number of Intervals=";
  const size_t at = content.find(key);
  // If the key were missing, the replacement below would start from a meaningless position.
  ASSERT_NE(at, std::string::npos);
  // Replaces what lies between the equals sign and the end of the line. The key has 20 characters,
  // so with the key at 100 and the newline at 122, two characters from 120 on are replaced. A CR
  // before the newline would be replaced with them.
  content.replace(at + key.size(), content.find('\n', at) - at - key.size(), "99999");
  io_test::WriteAll(text, content);
  // The reader's own words, which name the key and the value.
  std::string refusal;
  // Reads the same file directly with the session reader to get its message. If the reader
  // accepted the value, refusal would stay empty and the two checks below would fail.
  try {
    QmIniFile document(text.c_str(), true, false, QM_IO_READ);
    TSession().ReadText(document, false);
  } catch (const QmException& e) {
    refusal = e.GetErrorMessage();
  }
  // These checks make sure that the message names the key and the value, as the box is compared
  // only with whatever the reader said.
  EXPECT_NE(refusal.find("Number of Intervals"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("99999"), std::string::npos) << refusal;
  ui.ExpectBox("ALERT:\n\nUnable to read session.\n\n" + refusal, text).WithType(MB_ICONEXCLAMATION | MB_OK);
  EXPECT_FALSE(Client().OpenFile(text));
  EXPECT_TRUE(NewWindows().empty());
}

TEST_F(OpenTest, TheOpenRequestOfAResultWindowOpensATableOrASessionAndSaysNothingOfFailures) {
  Start();
  const TSession listing = SessionOf(statistic_codes::kCaseListing);
  const std::string table = record_test::WriteCaseListFile(Folder("files"), "listing", &listing);
  // The first parameter tells what the second points to: 1 for a path, 0 for a session in memory.
  // SendMessage returns only after the request is handled, so pointers to local objects are
  // enough.
  EXPECT_EQ(Client().SendMessage(WM_OPENREQUEST, 1, reinterpret_cast<LPARAM>(table.c_str())), 0);
  const TSession rates = SessionOf(statistic_codes::kCrudeRates);
  // A session passed from memory has no file behind it, so its window is untitled.
  EXPECT_EQ(Client().SendMessage(WM_OPENREQUEST, 0, reinterpret_cast<LPARAM>(&rates)), 0);
  const std::string missing = Path("files/missing.vlm");
  // The result is 0 here as well, so the sender cannot tell failure from success. No box is
  // scripted, since none may appear.
  EXPECT_EQ(Client().SendMessage(WM_OPENREQUEST, 1, reinterpret_cast<LPARAM>(missing.c_str())), 0);
  EXPECT_EQ(NewWindows(),
            (std::vector<std::string>{"TMDITable Table - " + table, "TMDIRateSession Rate Session - Untitled"}));
}

TEST_F(OpenTest, FilesDroppedOnTheFrameOpenInDropOrderAndAnUnknownOneIsToldAlone) {
  Start();
  const std::string d = Folder("files");
  const std::string first = WriteSession(d + "/first.vf", kFrequencyStatistic);
  io_test::WriteAll(d + "/junk.bin", "neither matrix nor session");
  const std::string last = WriteMatrix(d + "/last.vim", statistic_codes::kCrudeRates);
  // The only box expected: the files before and after the unknown one open without a word.
  ui.ExpectBox(kUnknownType, d + "/junk.bin");
  TDropInfo drop({first, d + "/junk.bin", last}, {5, 5}, true);
  application->EvDropFiles(drop);
  // The matrix dropped after the unknown file still opens, and the windows keep the order of the
  // drop.
  EXPECT_EQ(NewWindows(), (std::vector<std::string>{"TMDIFreqSession Frequency Session - " + first,
                                                    "TMDIIncidenceMatrix Rate Matrix - " + last}));
}

TEST_F(OpenTest, TheCommandLinesFilesOpenAtStart) {
  const std::string d = Folder("files");
  const std::string matrix = WriteMatrix(d + "/start.vim", statistic_codes::kCrudeRates);
  // The matrix has to exist before this call, because the files of the command line are opened
  // while the program starts.
  Start({matrix});
  EXPECT_EQ(NewWindows(), std::vector<std::string>{"TMDIIncidenceMatrix Rate Matrix - " + matrix});
}

}  // namespace
}  // namespace shell_test
