// What the table tests of the rate and frequency checks before a run add to the refusals alike: sessions whose dialog
// pages would change what the checks refuse before they see it, refused alike by the dialog's checks and by
// run-session; a copy of the sample database with keys of its own in its database section, which the program and
// run-session both read; and the runs in which run-session answers the questions Yes and goes on, the session mended
// as the program's Yes mends it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/make_database/registry_formats.h"
#include "engine/prerun/pre_run_checks.h"
#include "tests/client/sessionui/windows/pre_run_refusals.h"

namespace session_test {

// The sample database's section of its database.ini.
inline constexpr const char* kSampleDatabaseSection = "Database 1";

// The line run-session states for a box of the words, naming the places.
std::string RunSessionLine(const std::string& words, const std::vector<TSessionPlace>& places);
// The place of a key of a section of the session's text form ("Var2", "Dimension"), and of a key of the sample
// database's section.
TSessionPlace Place(const std::string& section, const std::string& key);
TSessionPlace DatabaseKey(const std::string& key);

// A run that run-session answers: the lines it states after "run-session: " ("answered Yes: ..." or "warning: ..."),
// in their order; the edits that write the mends by hand, whose run gives the same cells (none: not compared); and a
// text the first page it prints holds ("": none).
struct TAnsweredRun {
  const char* what;
  std::vector<session_edit::Edit> edits;
  std::vector<std::string> lines;
  std::vector<session_edit::Edit> mended = {};
  std::string page = {};
};

class PreRunVariantsTest : public PreRunRefusalTest {
 protected:
  // Opens the case's session in the program and runs the dialog's checks on it, its pages not stored, expecting the
  // refusal's box and tab; then runs it with run-session, expecting status 1 and the line.
  void ExpectChecksRefuseAlike(const TPreRunRefusal& refusal);
  // Runs the case's session with run-session: status 0 and the lines; the mended session's run gives the same cells.
  void ExpectAnsweredAlike(const TAnsweredRun& run);
  // A fresh copy of the sample database whose database section (or the section named) also holds the lines; the
  // program's catalogue is the copy's. Answers the edits that make the sample's session read the copy's files.
  std::vector<session_edit::Edit> UseDatabaseCopy(const char* sample,
                                                  const std::vector<std::pair<std::string, std::string>>& lines,
                                                  const char* section = kSampleDatabaseSection);
  // The same with the formats of the copy's population and expected-rate tables laid out as formats says.
  std::vector<session_edit::Edit> UseLaidOutDatabaseCopy(const char* sample,
                                                         const synthetic_registry::TableFormats& formats);
  // The folder of the copy.
  std::string DatabaseCopy() const { return copy_.Path("database"); }
  // UseDatabaseCopy with every file that the copy's database.ini names moved into a subfolder of the copy, each key
  // naming it from there ("Case1=reg/cases1.cbf"): a location whose databases live in folders of their own.
  std::vector<session_edit::Edit> UseDatabaseCopyIn(const char* sample, const std::string& subfolder);
  // The keys of the copy's database section (or the section named) set to the values given, as a registry changes
  // its database after a session was saved; the program's catalogue reads the copy again.
  void ChangeDatabaseCopy(const std::vector<std::pair<std::string, std::string>>& lines,
                          const char* section = kSampleDatabaseSection);
  // The lines of the format of a field in the copy's format file replaced by those given.
  void SetCopiedFormat(const std::string& field, const std::vector<std::string>& lines);
  // The edit that adds count groupings of the value (labelled "G" and their number) to a variable of the sample (its
  // section) after its grouping last, whose label is lastLabel.
  session_edit::Edit AddedGroupings(const char* sample, const char* section, int last, const std::string& lastLabel,
                                    int count, const std::string& value);
  // The edit that ends the groupings of a variable of the sample at its grouping of that number, labelled label: the
  // sample's later ones go to a section of their own, which nothing reads.
  session_edit::Edit LastGrouping(const char* sample, const char* section, int grouping, const std::string& label);
  // The edits that make a variable of the sample a merged variable whose first groupings are those given (label,
  // statement with its lines joined by "\n"); cut ends its groupings after them.
  std::vector<session_edit::Edit> Merged(const char* sample, const char* section,
                                         const std::vector<std::pair<std::string, std::string>>& groupings, bool cut);
  // A text that lives as long as the test, for the edits' values.
  const char* Keep(std::string text);

  // The cells of the edited session in the program (the boxes its opening shows answered OK, then those its Execute
  // shows answered Yes or OK, by default the prevalence sample's own warnings), which run-session gives alike from
  // the session's case file and with --data and the copy's folder; empty after a failure.
  std::string CellsOnEveryRoad(const std::vector<session_edit::Edit>& edits,
                               const std::vector<std::pair<std::string, std::string>>& opening = {},
                               const std::vector<TBoxOnTheWay>& execute = {});
  // run-session's cells of the session with the further arguments (status 0 expected); empty after a failure. The
  // lines it states go to lines when given.
  static std::string RunSessionCells(const std::string& session, std::vector<std::string> more,
                                     std::vector<std::string>* lines = nullptr);
  // run-session refuses the session alike from its case file and with --data and the copy's folder: status 1 and
  // "run-session: " with the refusal last.
  void ExpectRefusedOnBothRoads(const std::string& session, const std::string& folder, const std::string& refusal);
  // The sample's cells over the sample database.
  const std::string& SampleCells(const char* sample);

 private:
  std::vector<session_edit::Edit> UseDatabaseCopy(const char* sample,
                                                  const std::vector<std::pair<std::string, std::string>>& lines,
                                                  const char* section, const synthetic_registry::TableFormats* formats);

  io_test::TempDir copy_;
  std::deque<std::string> kept_;
  std::map<std::string, std::string> sampleCells_;
};

}  // namespace session_test
