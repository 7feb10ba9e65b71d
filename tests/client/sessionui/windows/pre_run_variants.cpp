/*
 * Puts an edited sample session through the program's own windows and through the run-session
 * program, and expects both to refuse it, answer it or compute it alike. A test first gathers
 * edits, where it needs a changed database from UseDatabaseCopy or its variants, which make a
 * fresh copy, turn the program's catalogue to it and answer the edits that name its files. The
 * checking methods then write the edited session into a temporary folder and run it. The copy, the
 * global catalogue and the texts behind the edits' pointers are shared by the whole test, so
 * ChangeDatabaseCopy and SetCopiedFormat need the copy made before them. Cells are compared as
 * text by FirstDifference, whose empty answer means alike.
 */
#include "tests/client/sessionui/windows/pre_run_variants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "apps/make_database/database_generator.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/common/vell_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/prerun/pre_run_boxes.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/apps/run_session/run_session_program.h"

namespace session_test {

namespace {

// run-session on the session with its cells written beside it; status 0 expected.
run_session_test::ProgramRun RunWithCells(const std::string& session, const io_test::TempDir& folder,
                                          const std::string& cells) {
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {session, "--cells", folder.Path(cells)}, folder.Path());
  // A failed status is recorded without stopping, so the caller still gets the output and the
  // stated lines to report on.
  EXPECT_EQ(run.status, 0) << run.errors;
  return run;
}

// Moves a file named relative to the folder, with the files of its name and another extension (its index, its log),
// into the subfolder; files moved before stay.
void MoveWithItsCompanions(const std::string& folder, const std::string& name, const std::string& subfolder) {
  const std::filesystem::path file = std::filesystem::path(folder) / name;
  // The stem keeps its dot: "cases1.cbf" gives "cases1.", which takes every extension of that name
  // but leaves "cases10.cbf" where it is.
  const std::string stem = file.filename().string().substr(0, file.filename().string().find('.')) + ".";
  // A folder within the name is kept below the subfolder: "a/b.cbf" moved into "reg" lands in
  // "reg/a".
  const std::filesystem::path target = std::filesystem::path(folder) / subfolder / name;
  std::filesystem::create_directories(target.parent_path());
  // Iterating a folder that does not exist would throw; without it there is nothing to move.
  if (!std::filesystem::exists(file.parent_path())) {
    return;
  }
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.is_regular_file() && entry.path().filename().string().starts_with(stem)) {
      std::filesystem::rename(entry.path(), target.parent_path() / entry.path().filename());
    }
  }
}

// The prevalence sample's own warnings: Sex on the table is no cohort field, nor is the age of the age adjustment.
const std::vector<TBoxOnTheWay> kPrevalenceWarnings = {
    {"The following variable:\n\nSex <Table tab>\n\nmight not be represented", true},
    {"The Age variable,  \"Age at Diagnosis\", might not be\nrepresented", true}};

}  // namespace

// The expectation goes through PreRunLine itself, so a test gives only the words and the places,
// not the layout of the line.
std::string RunSessionLine(const std::string& words, const std::vector<TSessionPlace>& places) {
  return PreRunLine(pre_run::Box(TPreRunBox::TForm::kAlert, TRefusedSetting::kNone, words, places));
}

TSessionPlace Place(const std::string& section, const std::string& key) {
  return {"[" + section + "]", key};
}

TSessionPlace DatabaseKey(const std::string& key) {
  return {std::string("[") + kSampleDatabaseSection + "] of database.ini", key};
}

// Runs the session three times: in the program, then with run-session from the case file, then
// with run-session and --data. The edits must not be empty when execute is, because the first
// edit's sample then decides which boxes are expected.
std::string PreRunVariantsTest::CellsOnEveryRoad(const std::vector<session_edit::Edit>& edits,
                                                 const std::vector<std::pair<std::string, std::string>>& opening,
                                                 const std::vector<TBoxOnTheWay>& execute) {
  const io_test::TempDir folder;
  const std::string path = EditedSession(edits, folder);
  // Boxes are announced before the file is opened, as they come up while OpenFile is still
  // running.
  for (const auto& [text, caption] : opening) {
    ui.ExpectBox(text, caption).Answer(IDOK);
  }
  EXPECT_TRUE(Client().OpenFile(path));
  TMDISession* window = LastSessionWindow();
  if (window == nullptr) {
    ADD_FAILURE() << "the program did not open " << path;
    return {};
  }
  AnswerBoxesOnTheWay(execute.empty() && std::string(edits.front().sample) == "prevalence.vp" ? kPrevalenceWarnings
                                                                                              : execute);
  const std::string program = Run(*window);
  EXPECT_TRUE(ui.Done());
  CloseSessionWindows();
  // Two failed runs would both give empty text and compare as alike, so emptiness is ruled out
  // first.
  EXPECT_FALSE(program.empty());
  EXPECT_EQ(FirstDifference(program, RunSessionCells(path, {})), "") << "found from the session's case file";
  EXPECT_EQ(FirstDifference(program, RunSessionCells(path, {"--data", DatabaseCopy()})), "") << "with --data";
  return program;
}

// The cells go to a temporary folder of this call, so one run never reads another's cells.tsv. A
// failed run gives an empty text, but its stated lines are still handed over.
std::string PreRunVariantsTest::RunSessionCells(const std::string& session, std::vector<std::string> more,
                                                std::vector<std::string>* lines) {
  const io_test::TempDir folder;
  std::vector<std::string> arguments = {session, "--cells", folder.Path("cells.tsv")};
  arguments.insert(arguments.end(), more.begin(), more.end());
  const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder.Path());
  EXPECT_EQ(run.status, 0) << session << ": " << run.errors;
  if (lines != nullptr) {
    *lines = StatedLines(run.errors);
  }
  return run.status == 0 ? io_test::ReadAll(folder.Path("cells.tsv")) : std::string();
}

// Only the last line of the errors has to be the refusal, so lines stated before it do not fail
// the check; they are shown if it does.
void PreRunVariantsTest::ExpectRefusedOnBothRoads(const std::string& session, const std::string& folder,
                                                  const std::string& refusal) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{session}, std::vector<std::string>{session, "--data", DatabaseCopy()}}) {
    const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, arguments, folder);
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(LastLine(run.errors), "run-session: " + refusal) << run.errors;
  }
}

// Runs a sample once per test and keeps its cells under the sample's name. The reference stays
// valid while other samples are added, since a map does not move its elements.
const std::string& PreRunVariantsTest::SampleCells(const char* sample) {
  std::string& cells = sampleCells_[sample];
  // An empty entry is either new or left by a failed run, so a failure is tried again at the next
  // call.
  if (cells.empty()) {
    cells = RunSessionCells(kSamples + "/" + sample, {});
  }
  return cells;
}

// The dialog's checks are called directly through VerifySession rather than by Execute. The box
// must be announced before that call, which raises it.
void PreRunVariantsTest::ExpectChecksRefuseAlike(const TPreRunRefusal& refusal) {
  SCOPED_TRACE(refusal.what);
  const io_test::TempDir folder;
  std::string path;
  TMDISession* window = OpenEditedSession(refusal, folder, path);
  ASSERT_NE(window, nullptr);
  ui.ExpectBox(refusal.box, refusal.caption).WithType(refusal.type).Answer(IDOK);
  EXPECT_FALSE(window->Dialog().VerifySession());
  EXPECT_TRUE(ui.Done());
  // A negative tab means that the refusal names no page to turn to, and the current one is then
  // left unchecked.
  if (refusal.tab >= 0) {
    EXPECT_EQ(window->Dialog().GetTab()->Current, refusal.tab);
  }
  CloseSessionWindows();
  ExpectRunSessionRefuses(path, folder, refusal);
}

// Only run-session is used here; the program's windows take no part. An empty page or an empty
// list of mending edits drops the check that belongs to it.
void PreRunVariantsTest::ExpectAnsweredAlike(const TAnsweredRun& answered) {
  SCOPED_TRACE(answered.what);
  const io_test::TempDir folder;
  const run_session_test::ProgramRun run = RunWithCells(EditedSession(answered.edits, folder), folder, "cells.tsv");
  EXPECT_EQ(StatedLines(run.errors), answered.lines);
  if (!answered.page.empty()) {
    EXPECT_NE(run.output.find(answered.page), std::string::npos) << run.output;
  }
  if (answered.mended.empty()) {
    return;
  }
  // The mended run writes a cells.tsv too, so it needs a folder of its own to leave the first
  // run's cells for the comparison.
  const io_test::TempDir mendedFolder;
  RunWithCells(EditedSession(answered.mended, mendedFolder), mendedFolder, "cells.tsv");
  const std::string cells = io_test::ReadAll(folder.Path("cells.tsv"));
  EXPECT_FALSE(cells.empty());
  EXPECT_EQ(FirstDifference(cells, io_test::ReadAll(mendedFolder.Path("cells.tsv"))), "");
}

std::vector<session_edit::Edit> PreRunVariantsTest::UseDatabaseCopy(
    const char* sample, const std::vector<std::pair<std::string, std::string>>& lines, const char* section) {
  return UseDatabaseCopy(sample, lines, section, nullptr);
}

std::vector<session_edit::Edit> PreRunVariantsTest::UseLaidOutDatabaseCopy(
    const char* sample, const synthetic_registry::TableFormats& formats) {
  return UseDatabaseCopy(sample, {}, kSampleDatabaseSection, &formats);
}

// The work behind both public forms; formats is null when the tables keep the sample's layout.
std::vector<session_edit::Edit> PreRunVariantsTest::UseDatabaseCopy(
    const char* sample, const std::vector<std::pair<std::string, std::string>>& lines, const char* section,
    const synthetic_registry::TableFormats* formats) {
  const std::string copy = DatabaseCopy();
  // What an earlier call changed in the copy is removed, so calls do not add up.
  std::filesystem::remove_all(copy);
  std::filesystem::copy(kSamples + "/database", copy, std::filesystem::copy_options::recursive);
  // The formats are laid out before ChangeDatabaseCopy, which makes the catalogue read the copy.
  if (formats != nullptr) {
    synthetic_registry::LayOutTableFormats(copy, *formats);
  }
  ChangeDatabaseCopy(lines, section);

  // The sample's data files, each named from the sample database's folder, named from the copy's.
  const std::string text = io_test::ReadAll(kSamples + "/" + sample + ".txt");
  const std::string original = kSamples + "/database/";
  std::vector<session_edit::Edit> edits;
  const size_t files = text.find("[Files]\r\n");
  // Starts on the line after the heading and ends at the blank line that closes the section, or at
  // the end of the text.
  for (size_t at = text.find("\r\n", files) + 2; at < text.size() && text.compare(at, 2, "\r\n") != 0;) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    const size_t equals = line.find('=');
    // Only values that begin with the sample database's folder are redirected:
    // "K=<samples>/database/x.cbf" gives the edit of K to "<copy>/x.cbf". Other lines of the
    // section stay as they are.
    if (line.compare(equals + 1, original.size(), original) == 0) {
      edits.push_back({sample, "Files", Keep(line.substr(0, equals)),
                       Keep(copy + "/" + line.substr(equals + 1 + original.size()))});
    }
    at = end + 2;
  }
  EXPECT_FALSE(edits.empty()) << sample;
  return edits;
}

// Makes the plain copy first, then moves its files and rewrites both the keys of database.ini and
// the values of the edits to match.
std::vector<session_edit::Edit> PreRunVariantsTest::UseDatabaseCopyIn(const char* sample,
                                                                      const std::string& subfolder) {
  std::vector<session_edit::Edit> edits = UseDatabaseCopy(sample, {});
  const std::string copy = DatabaseCopy();
  {
    QmIniFile ini((copy + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    for (int32_t i = 0; i < ini.GetNumSections(); ++i) {
      QmIniSection& section = *ini.GetSection(i);
      for (int32_t k = 0; k < section.GetNumLines(); ++k) {
        QmIniLine& line = section.GetLine(k);
        const std::string name = line.GetValue();
        std::error_code error;
        // A file may have been moved already, with an earlier key that names it or shares its
        // stem. Looking in the subfolder too lets the later key still be rewritten; values that
        // name no file are passed over.
        if (name.empty() || (!std::filesystem::is_regular_file(copy + "/" + name, error) &&
                             !std::filesystem::is_regular_file(copy + "/" + subfolder + "/" + name, error))) {
          continue;
        }
        MoveWithItsCompanions(copy, name, subfolder);
        line.SetValue((subfolder + "/" + name).c_str());
      }
    }
    ini.Write(true, kCatalogIniOpenMode);
  }
  // No keys are changed here: the call is for the catalogue, which still holds the places from
  // before the move.
  ChangeDatabaseCopy({});
  for (session_edit::Edit& edit : edits) {
    // Each value begins with the copy's folder, so cutting that off leaves "/x.cbf", and with the
    // subfolder "reg" the result is "<copy>/reg/x.cbf".
    edit.value = Keep(copy + "/" + subfolder + std::string(edit.value).substr(copy.size()));
  }
  return edits;
}

// Writes the keys first and reloads afterwards, so the catalogue sees the new values. An empty
// list of lines just reloads.
void PreRunVariantsTest::ChangeDatabaseCopy(const std::vector<std::pair<std::string, std::string>>& lines,
                                            const char* section) {
  const std::string copy = DatabaseCopy();
  {
    QmIniFile ini((copy + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    for (const auto& [key, value] : lines) {
      ini.GetSection(section)->SetString(key.c_str(), value.c_str());
    }
    ini.Write(true, kCatalogIniOpenMode);
  }
  // Clearing first leaves the copy as the only location, without the sample database it was made
  // from.
  GetObData().Clear();
  GetObData().AddLocation(copy.c_str());
  EXPECT_TRUE(GetObData().VerifyDataLocations(nullptr, false));
}

// Changes the file alone and does not reload the catalogue. The format must be followed by a blank
// line, which marks its end.
void PreRunVariantsTest::SetCopiedFormat(const std::string& field, const std::vector<std::string>& lines) {
  const std::string path = copy_.Path("database/registry.fmt");
  std::string text = io_test::ReadAll(path);
  const std::string heading = "[Format=" + field + "]\r\n";
  const size_t begin = text.find(heading);
  ASSERT_NE(begin, std::string::npos) << field;
  const size_t end = text.find("\r\n\r\n", begin);
  std::string replaced;
  for (const std::string& line : lines) {
    replaced += line + "\r\n";
  }
  // The replaced stretch runs from below the heading through the line end of the last old line;
  // the 2 counts that line end. The blank line after it stays and still parts this format from the
  // next.
  text.replace(begin + heading.size(), end + 2 - begin - heading.size(), replaced);
  io_test::WriteAll(path, text);
}

// One edit can add many lines because its value carries line breaks. With last 3, count 2 and
// value "5", the new value of Label3 is lastLabel followed by the lines Value4=5, Label4=G4,
// Value5=5 and Label5=G5.
session_edit::Edit PreRunVariantsTest::AddedGroupings(const char* sample, const char* section, int last,
                                                      const std::string& lastLabel, int count,
                                                      const std::string& value) {
  std::string text = lastLabel;
  for (int n = last + 1; n <= last + count; ++n) {
    const std::string number = std::to_string(n);
    text += "\r\nValue" + number + "=" + value + "\r\nLabel" + number + "=G" + number;
  }
  return {sample, section, Keep("Label" + std::to_string(last)), Keep(text)};
}

// The label's value ends with a new section heading, so the lines that follow it in the sample's
// section fall under [Unread].
session_edit::Edit PreRunVariantsTest::LastGrouping(const char* sample, const char* section, int grouping,
                                                    const std::string& label) {
  return {sample, section, Keep("Label" + std::to_string(grouping)), Keep(label + "\r\n[Unread]")};
}

// Groupings are numbered from 1. Each becomes one edit of its Label key, whose value also carries
// the statement's lines, written once under Label and once under RawLabel.
std::vector<session_edit::Edit> PreRunVariantsTest::Merged(
    const char* sample, const char* section, const std::vector<std::pair<std::string, std::string>>& groupings,
    bool cut) {
  std::vector<session_edit::Edit> edits = {{sample, section, "Origin", "2 (Merged)"}};
  for (size_t g = 0; g < groupings.size(); ++g) {
    const std::string number = std::to_string(g + 1);
    std::string text = groupings[g].first;
    for (const char* key : {"Label", "RawLabel"}) {
      int line = 0;
      // The bound includes the size, so an empty statement still writes one empty line. "a\nb"
      // gives Line1=a and Line2=b.
      for (size_t at = 0; at <= groupings[g].second.size();) {
        const size_t end = std::min(groupings[g].second.find('\n', at), groupings[g].second.size());
        text += "\r\n" + std::string(key) + number + "Line" + std::to_string(++line) + "=" +
                groupings[g].second.substr(at, end - at);
        at = end + 1;
      }
    }
    if (cut && g + 1 == groupings.size()) {
      text += "\r\n[Unread]";
    }
    edits.push_back({sample, section, Keep("Label" + number), Keep(text)});
  }
  return edits;
}

// Edits hold bare pointers. A deque does not move its elements when it grows at the end, so
// pointers given out earlier stay valid; a vector would move short strings together with their
// characters.
const char* PreRunVariantsTest::Keep(std::string text) {
  return kept_.emplace_back(std::move(text)).c_str();
}

}  // namespace session_test
