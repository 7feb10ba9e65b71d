// The MP-SIR checks before a run in the program and in run-session: each refusal alike, and each question the
// program's No refuses answered Yes by run-session, whose run then goes on. Where the program's pages rebuild what a
// file holds (the events chosen, the table's variables and groupings), the dialog's checks judge the file's session
// as it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apps/run_session/session_file.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "engine/session/mpsir_parameters.h"
#include "platform/ui/button.h"
#include "tests/apps/run_session/run_session_program.h"
#include "tests/client/sessionui/windows/pre_run_refusals.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

constexpr uint32_t kYesNo = MB_YESNO | MB_ICONQUESTION;
constexpr const char* kEventsKey = "MPSIR Frequency Event Var~50";

// The text form of the sample MP-SIR session, changed line by line as the tests need it.
class TSessionText {
 public:
  TSessionText() : text_(io_test::ReadAll(kSamples + "/mpsir.vm.txt")) {}

  TSessionText& Set(const std::string& section, const std::string& key, const std::string& value) {
    const size_t line = Line(section, key);
    text_.replace(line, text_.find("\r\n", line) - line, key + "=" + value);
    return *this;
  }
  // A key the sample does not hold, as the section's first.
  TSessionText& Add(const std::string& section, const std::string& key, const std::string& value) {
    const size_t header = Section(section);
    text_.insert(text_.find("\r\n", header) + 2, key + "=" + value + "\r\n");
    return *this;
  }
  // A subset of the type after the sample's own, with the lines of its statement (none: a subset without one), each
  // also its display line.
  TSessionText& AddSubset(const std::string& type, const std::vector<std::string>& lines) {
    const size_t count = Line("Session", "Subsets") + std::string("Subsets=").size();
    const size_t end = text_.find("\r\n", count);
    const std::string number = std::to_string(std::stoi(text_.substr(count, end - count)) + 1);
    text_.replace(count, end - count, number);
    std::string section = "[Subset" + number + "]\r\nType=" + type + "\r\n";
    for (const char* key : {"Line", "Display"}) {
      for (size_t n = 0; n < lines.size(); ++n) {
        section += key + std::to_string(n + 1) + "=" + lines[n] + "\r\n";
      }
    }
    text_.insert(Section("Var1"), section + "\r\n");
    return *this;
  }
  // The variable's groupings replaced: values and labels.
  TSessionText& Groupings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& lines) {
    const size_t header = Section(section);
    const size_t end = std::min(text_.find("\r\n\r\n[", header), text_.size());
    std::string body = text_.substr(header, end - header);
    for (size_t at; (at = body.find("\r\nValue")) != std::string::npos;) {
      const size_t label = body.find("\r\n", body.find("\r\nLabel", at) + 2);
      body.erase(at, label == std::string::npos ? std::string::npos : label - at);
    }
    int number = 1;
    for (const auto& [value, label] : lines) {
      body += "\r\nValue" + std::to_string(number) + "=" + value + "\r\nLabel" + std::to_string(number) + "=" + label;
      ++number;
    }
    text_.replace(header, end - header, body);
    return *this;
  }
  // A frequency table of the index record's sex that counts the event records of interest.
  TSessionText& CountingEvents(const std::string& events) {
    return Set("Flags", "Output Table Type", "2 (Frequency)")
        .Set("Flags", "Count Only Index Record for Frequency", "false")
        .Set("Flags", "Count Specific Events for Frequency", "true")
        .Set("Session", "SpecialStrings", "32")
        .Add("SpecialStrings", kEventsKey, events)
        .Set("Var3", "Dimension", "7 (Alt Row)")
        .Set("Var4", "Dimension", "3 (Not Applicable)")
        .Set("Var4", "Dimension Level", "0")
        .Set("Var5", "Dimension", "3 (Not Applicable)")
        .Set("Var6", "Dimension", "3 (Not Applicable)");
  }
  // Written into the folder; the sample name the session edits take it by (the path without ".txt").
  std::string Sample(const io_test::TempDir& folder, const std::string& name) const {
    io_test::WriteAll(folder.Path(name + ".txt"), text_);
    return folder.Path(name);
  }

 private:
  size_t Section(const std::string& section) const {
    const size_t at = text_.find("[" + section + "]\r\n");
    EXPECT_NE(at, std::string::npos) << section;
    return at;
  }
  size_t Line(const std::string& section, const std::string& key) const {
    const size_t at = text_.find("\r\n" + key + "=", Section(section));
    EXPECT_NE(at, std::string::npos) << section << " " << key;
    return at + 2;
  }

  std::string text_;
};

// A question (or a warning with Cancel) whose No refuses the program's run, and which run-session answers Yes.
struct TPreRunQuestion {
  const char* what;
  TSessionText text;
  std::string box;
  uint32_t type = kYesNo;  // 0: the warning box (its words after "WARNING!"), whose Cancel refuses
  // run-session's line after "run-session: answered Yes: " (after "run-session: warning: " for a warning box).
  std::string line;
  // What the program's dialog shows after the Yes.
  std::function<void(TSIRDialog&)> afterYes = nullptr;
  // run-session's exit status after its Yes.
  int status = 0;
  // A value the run's set-up refuses after the Yes: run-session's one line, before any question (the status is 1).
  std::string refusal = {};
};

class PreRunMpSirTest : public PreRunRefusalTest {
 protected:
  // The refusal of the sample as the text makes it.
  void ExpectRefusedAlike(const TSessionText& text, TPreRunRefusal refusal) {
    const std::string sample = text.Sample(folder_, "refused");
    refusal.edits = {{sample.c_str(), "Session", "Type", "MP-SIR"}};
    PreRunRefusalTest::ExpectRefusedAlike(refusal);
  }

  // The file's session, as it reads, refused by the checks of the sample's dialog in their box on their tab, and by
  // run-session in its last line.
  void ExpectRefusedByTheChecks(const TSessionText& text, const TPreRunRefusal& refusal) {
    SCOPED_TRACE(refusal.what);
    const std::string path = text.Sample(folder_, "checked") + ".txt";
    TSIRDialog& dialog = SampleDialog(path);
    ui.ExpectBox(refusal.box, refusal.caption).WithType(refusal.type).Answer(IDOK);
    EXPECT_FALSE(dialog.VerifySession());
    EXPECT_TRUE(ui.Done());
    if (refusal.tab >= 0) {
      EXPECT_EQ(dialog.GetTab()->Current, refusal.tab);
    }
    CloseSessionWindows();
    const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path}, folder_.Path());
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.errors, "run-session: " + refusal.line + "\n");
  }

  // The question of the file's session, as it reads, in the sample's dialog: No refuses, Yes goes on; run-session
  // answers Yes and runs.
  void ExpectAskedByTheChecks(const TPreRunQuestion& question) {
    SCOPED_TRACE(question.what);
    const std::string path = question.text.Sample(folder_, "checked") + ".txt";
    for (const bool yes : {false, true}) {
      TSIRDialog& dialog = SampleDialog(path);
      ui.ExpectBox(question.box, "Execute").WithType(question.type).Answer(yes ? IDYES : IDNO);
      EXPECT_EQ(dialog.VerifySession(), yes);
      EXPECT_TRUE(ui.Done());
      CloseSessionWindows();
    }
    const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path}, folder_.Path());
    EXPECT_EQ(run.status, question.status) << run.errors;
    if (question.refusal.empty()) {
      EXPECT_NE(run.errors.find("run-session: answered Yes: " + question.line + "\n"), std::string::npos) << run.errors;
    } else {
      EXPECT_EQ(run.errors, "run-session: " + question.refusal + "\n");
    }
  }

  // The dialog of the sample opened by File Open, its session replaced by that of the file as it reads.
  TSIRDialog& SampleDialog(const std::string& path) {
    auto& dialog = dynamic_cast<TSIRDialog&>(Open("mpsir.vm").Dialog());
    run_session::ReadSessionFile(path.c_str(), dialog.Session);
    dialog.SelectPage(0);
    return dialog;
  }

  // The program's No refuses the run; run-session answers Yes and runs, giving the cells of the program's run after
  // its Yes.
  void ExpectAskedAlike(const TPreRunQuestion& question) {
    SCOPED_TRACE(question.what);
    const std::string path = question.text.Sample(folder_, "asked") + ".txt";
    for (const bool yes : {false, true}) {
      ASSERT_TRUE(Client().OpenFile(path));
      TMDISession* window = LastSessionWindow();
      ASSERT_NE(window, nullptr);
      if (question.type == 0) {
        ui.ExpectDialog("WarningRepeatBox", [&question, yes](TDialogDriver& box) {
          EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
          EXPECT_TRUE(box.GetText(kWarningTextId).starts_with("WARNING!\n\n" + question.box))
              << box.GetText(kWarningTextId);
          box.Click(yes ? IDOK : IDCANCEL);
        });
      } else {
        ui.ExpectBox(question.box, "Execute").WithType(question.type).Answer(yes ? IDYES : IDNO);
      }
      if (yes) {
        programCells_ = Run(*window);
        if (question.afterYes) {
          question.afterYes(dynamic_cast<TSIRDialog&>(window->Dialog()));
        }
      } else {
        window->DoCommand(TMDISession::kExecuteCommand);
      }
      EXPECT_TRUE(ui.Done());
      CloseSessionWindows();
    }
    const std::string cells = folder_.Path("asked.tsv");
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path, "--cells", cells}, folder_.Path());
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string said = question.type == 0 ? "warning: " : "answered Yes: ";
    EXPECT_NE(run.errors.find("run-session: " + said + question.line + "\n"), std::string::npos) << run.errors;
    EXPECT_FALSE(programCells_.empty());
    EXPECT_EQ(FirstDifference(programCells_, io_test::ReadAll(cells)), "");
  }

  // The text of a warning box.
  static constexpr int kWarningTextId = 22010;

  io_test::TempDir folder_;
  std::string programCells_;
};

TEST_F(PreRunMpSirTest, TheStudyTimeAndTheTablesTimeVariablesAreRefusedAlike) {
  ExpectRefusedAlike(
      TSessionText().Set("Flags", "Month of Study Cut-off", "1").Set("Flags", "Year of Study Cut-off", "1992"),
      {.what = "the study's end not after its start",
       .box = "ERROR\n\nThe End Date must be later than the Start Date.",
       .caption = "Verify Dates",
       .line = "The End Date must be later than the Start Date. (\"Month of Study Start\" in section [Flags]; "
               "\"Year of Study Start\" in section [Flags]; \"Month of Study Cut-off\" in section [Flags]; \"Year of "
               "Study Cut-off\" in section [Flags])"});
  ExpectRefusedAlike(
      TSessionText().Set("SpecialStrings", "Latency~38", "").Groupings("Var6", {}).Set("Var6", "NonDiscrete", "0"),
      {.what = "latency without intervals",
       .box = "ALERT:\n\nThe following variable:\n\n\tLatency\n\nhas no intervals defined in the parameters.",
       .tab = 6,
       .line = "The following variable: Latency has no intervals defined in the parameters. (\"Value1\" in section "
               "[Var6])"});
}

TEST_F(PreRunMpSirTest, WhatThePagesRebuildIsRefusedByTheChecksAsTheFileHoldsIt) {
  ExpectRefusedByTheChecks(TSessionText().Set("Flags", "Rate Table ID", "0"),
                           {.what = "no referent rates",
                            .box = "ALERT:\n\nNo referent rates were selected.  Referent rates are required.",
                            // run-session checks the session against its database first, which offers no table 0.
                            .line = "Invalid File - \"Rate Table ID\" in section [Flags] is not the ID of a "
                                    "referent-rate table of the catalogue: \"0\""});
  ExpectRefusedByTheChecks(TSessionText().Set("SpecialStrings", "MPSIR Event Var~37", ""),
                           {.what = "no event variable",
                            .box = "ERROR:\n\nThe Event Variable was not defined.\n",
                            .type = MB_OK | MB_ICONSTOP,
                            .line = "The Event Variable was not defined. (\"MPSIR Event Var~37\" in section "
                                    "[SpecialStrings])"});
  ExpectRefusedByTheChecks(TSessionText().Set("Var1", "Selected", "16 Events"),
                           {.what = "no event chosen",
                            .box = "ALERT:\n\nNo events have been selected in the Events Tab.",
                            .tab = 4,
                            .line = "Invalid File - \"Selected\" in section [Var1] is not an event count with one "
                                    "selected event at least, which every MP-SIR run needs: \"16 Events\""});
  // 2,200 sexes by 6 attained ages, by 6 latencies of 13 columns each, on a page.
  std::vector<std::pair<std::string, std::string>> sexes;
  for (int n = 1; n <= 2200; ++n) {
    sexes.emplace_back("1", "Sex " + std::to_string(n));
  }
  ExpectRefusedByTheChecks(TSessionText()
                               .Groupings("Var3", sexes)
                               .Set("Var3", "Dimension", "0 (Row)")
                               .Set("Var3", "Dimension Level", "1")
                               .Set("Var4", "Dimension Level", "0"),
                           {.what = "cells per page",
                            .box = "ALERT:\n\nThe resulting matrix would contain 1,029,600 cells per page.\n\nThe "
                                   "maximum allowed is 1,024,000.",
                            .tab = 6,
                            .line = "The resulting matrix would contain 1,029,600 cells per page. The maximum allowed "
                                    "is 1,024,000. (\"Dimension\" in section [Var3]; \"Dimension\" in section [Var5]; "
                                    "\"Dimension\" in section [Var6])"});
  ExpectRefusedByTheChecks(
      TSessionText().Set("Var1", "Origin", "2 (Merged)"),
      {.what = "a merged event variable without \"Selected Events\"",
       .box = "ALERT:\n\nThe event variable:\n\nPrimary Site (Event Variable)\n\nis a merged "
              "variable.  \"Selected Events\" must be included\nin the table when the event "
              "variable is a merged variable.",
       .tab = 6,
       .line = "The event variable: Primary Site (Event Variable) is a merged variable. \"Selected "
               "Events\" must be included in the table when the event variable is a merged "
               "variable. (\"Origin\" in section [Var1])"});
  for (const char* output : {"0 (Standard)", "1 (Case Listing)"}) {
    ExpectRefusedByTheChecks(
        TSessionText().Set("Flags", "Output Table Type", output).Set("Var2", "Name", "Primary Site (Event Variable)"),
        {.what = output,
         .box = "ERROR:\n\nThe session contains a variable\n\tPrimary Site (Event Variable)\nwhich has the same name "
                "as the true event variable.\nThe event variable (named in this way) must have a unique name.",
         .type = MB_OK | MB_ICONSTOP,
         .line = "The session contains a variable Primary Site (Event Variable) which has the same name as the true "
                 "event variable. The event variable (named in this way) must have a unique name. (\"Name\" in "
                 "section [Var2]; \"MPSIR Event Var~37\" in section [SpecialStrings])"});
  }
  ExpectRefusedByTheChecks(TSessionText()
                               .CountingEvents("1")
                               .Set("Flags", "Count Specific Events for Frequency", "false")
                               .Set("Flags", "Count Non-event Records after Index for Frequency", "true")
                               .Set("Var6", "Name", "Event Number")
                               .Set("Var6", "Dimension", "8 (Alt Column)")
                               .Set("Var6", "MaxValue", "255")
                               .Set("Var6", "NonDiscrete", "0")
                               .Groupings("Var6", {{"1", "Event 1"}}),
                           {.what = "the event number without the event records counted",
                            .box = "ALERT:\n\nThe following variable:\n\n\tEvent Number\n\ncan not be used in the "
                                   "table when Event Records are not counted.",
                            .tab = 6,
                            .line = "The following variable: Event Number can not be used in the table when Event "
                                    "Records are not counted. (\"Dimension\" in section [Var6]; \"Count Specific "
                                    "Events for Frequency\" in section [Flags])"});
}

TEST_F(PreRunMpSirTest, EventsOfInterestTheRunCannotReadAreRefusedAlikeAsTheFileHoldsThem) {
  const std::string sentence =
      "Invalid File - \"MPSIR Frequency Event Var~50\" in section [SpecialStrings] is not a list of events of "
      "interest such as \"1-2,4,6+\": event numbers from 0 to 50 and rising ranges separated by \",\", each above "
      "the one before, where only a last single number may end in \"+\"";
  struct Case {
    const char* events;
    const char* words;
  };
  const Case cases[] = {
      {"1-3+", "."},  // a range open at its end: the run would read a third number
      {"+", "."},     // no number
      {"5-3", "."},   // quoted as the file holds it
      {"1-<1", "."}, {"2,1", ".\nThe list can not include overlapping values."},
  };
  for (const Case& c : cases) {
    ExpectRefusedAlike(
        TSessionText().CountingEvents(c.events),
        {.what = c.events,
         .box = std::string("The value \"") + c.events + "\" is not a valid list of Events of Interest" + c.words,
         .caption = "Invalid Events of Interest",
         .tab = 5,
         .line = sentence + ": \"" + c.events + "\""});
  }
  ExpectRefusedAlike(TSessionText().CountingEvents(""),
                     {.what = "no events of interest",
                      .box = "No Events of Interest specified for the table variable, Event Number.",
                      .caption = "Events of Interest",
                      .tab = 5,
                      .line = sentence + ", which counting the event records (\"Count Specific Events for "
                                         "Frequency\" true) needs: \"\""});
}

// A frequency table of non-index records of no kind counts nothing: the Statistic page refuses to store one (its
// user took the event records off), and run-session refuses the file that holds one in the page's words, naming the
// counting keys (it ran it to a table of zeros).
TEST_F(PreRunMpSirTest, AFrequencyThatCountsNoRecordIsRefusedAlike) {
  const std::string words = "Must select a type of Non-Index record to count.";
  ASSERT_TRUE(Client().OpenFile(TSessionText().CountingEvents("1,2,3+").Sample(folder_, "counting") + ".txt"));
  TMDISession* window = LastSessionWindow();
  ASSERT_NE(window, nullptr);
  auto& dialog = dynamic_cast<TSIRDialog&>(window->Dialog());
  dialog.SelectPage(5);
  TDialogDriver(*dialog.GetStatisticPage()).Click(TSIRStatisticPage::kEventRecordsId);
  ui.ExpectBox(words, "Save Session").WithType(MB_OK | MB_ICONEXCLAMATION).Answer(IDOK);
  window->DoCommand(TMDISession::kExecuteCommand);
  EXPECT_TRUE(ui.Done());
  CloseSessionWindows();

  const std::string path = TSessionText()
                               .CountingEvents("1,2,3+")
                               .Set("Flags", "Count Specific Events for Frequency", "false")
                               .Sample(folder_, "nothing") +
                           ".txt";
  const run_session_test::ProgramRun run = run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path}, folder_.Path());
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(LastLine(run.errors),
            "run-session: " + words +
                " (\"Count Only Index Record for Frequency\" in section [Flags]; \"Count Specific Events for "
                "Frequency\" in section [Flags]; \"Count Records Before Index\" in section [Flags]; \"Count Non-event "
                "Records after Index for Frequency\" in section [Flags])");
}

TEST_F(PreRunMpSirTest, QuestionsTheProgramsNoRefusesRunSessionAnswersYes) {
  ExpectAskedAlike({.what = "attained age cut points without the variable",
                    .text = TSessionText().Set("Var5", "Dimension", "3 (Not Applicable)"),
                    .box = "The following variable:\n\n\tAttained Age\n\nhas intervals defined in the parameters\nbut "
                           "it is not included in the table.",
                    .type = 0,
                    .line = "The following variable: Attained Age has intervals defined in the parameters but it is "
                            "not included in the table. (\"Attained Age~39\" in section [SpecialStrings])"});
  // Yes turns the percentages off, in the program's session and Statistic page as in run-session's run.
  ExpectAskedAlike({.what = "row percentages without column variables",
                    .text = TSessionText().CountingEvents("1,2,3+").Set("Flags", "Percentages Dimension", "1 (Row)"),
                    .box = "ALERT:\n\nYou have requested row percentages.\nHowever, there are no column variables\n"
                           "specified on the table tab.\n\nTurn percentages off and continue?",
                    .line = "You have requested row percentages. However, there are no column variables specified on "
                            "the table tab. Turn percentages off and continue? (\"Percentages Dimension\" in section "
                            "[Flags])",
                    .afterYes = [](TSIRDialog& dialog) {
                      EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kPercentagesDimension), 0);
                      const auto* none = static_cast<TRadioButton*>(
                          dialog.GetStatisticPage()->ChildWithId(TSIRStatisticPage::kNoPercentagesId));
                      EXPECT_EQ(none->GetCheck(), BF_CHECKED);
                    }});
  // The Table page gives the sex its groupings again; the checks judge the file's one.
  ExpectAskedByTheChecks({.what = "a population variable of one grouping",
                          .text = TSessionText().Groupings("Var3", {{"1", "Male"}}),
                          .box = "ALERT:\n\nThe following variable:\n\n\tSex\n\nhas only one grouping defined.  "
                                 "Continue?",
                          .line = "The following variable: Sex has only one grouping defined. Continue? (\"Value1\" "
                                  "in section [Var3])"});
  // The Events page takes the event variable's origin from the referent-rate table; after the Yes the run's set-up
  // refuses events merged where the table's are not, which run-session says alone.
  ExpectAskedByTheChecks(
      {.what = "a merged event variable of a listing",
       .text = TSessionText().Set("Flags", "Output Table Type", "1 (Case Listing)").Set("Var1", "Origin", "2 (Merged)"),
       .box = "ALERT:\n\nThe following variable:\n\n\tPrimary Site (Event Variable)\n\nis a merged variable.  "
              "Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\nFor each merged "
              "variable, Orbalux will use the\nfirst grouping that the record matches.  For example,\nif the first "
              "grouping is \"Total\", every record will\nhave \"Total\" as the value for the variable.\n\nWould you "
              "like to continue?",
       .line =
           "The following variable: Primary Site (Event Variable) is a merged variable. Orbalux can not determine "
           "if merged variables contain overlapping groupings. For each merged variable, Orbalux will use the first "
           "grouping that the record matches. For example, if the first grouping is \"Total\", every record will "
           "have \"Total\" as the value for the variable. Would you like to continue? (\"Origin\" in section "
           "[Var1])",
       .status = 1,
       .refusal = "Invalid File - \"Origin\" in section [Var1] is not an origin other than 2 (Merged), as the "
                  "referent-rate table's event variable \"Primary Site\" is: the table holds its rates by the event's "
                  "codes: \"2 (Merged)\""});
}

// A cohort selection of the user's without a statement, or with an empty line, selects no index records of its own,
// as none does (the run ended at 20% with "Mismatched parentheses.", naming nothing): the program's run and
// run-session's give the cells of the sample, which has none; a statement that selects gives others.
TEST_F(PreRunMpSirTest, ACohortSelectionWithoutAStatementSelectsAsNone) {
  const std::string sampleCells = folder_.Path("sample.tsv");
  const run_session_test::ProgramRun sample = run_session_test::RunProgram(
      RUN_SESSION_PROGRAM, {kSamples + "/mpsir.vm.txt", "--cells", sampleCells}, folder_.Path());
  ASSERT_EQ(sample.status, 0) << sample.errors;
  const std::string expected = io_test::ReadAll(sampleCells);
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool selects;
  };
  for (const Case& c : {Case{"no statement", {}, false}, Case{"an empty line", {""}, false},
                        Case{"men only", {"{main.Sex} = 1"}, true}}) {
    SCOPED_TRACE(c.what);
    const std::string path = TSessionText().AddSubset("11 (MPSIR)", c.lines).Sample(folder_, "cohort") + ".txt";
    ASSERT_TRUE(Client().OpenFile(path));
    TMDISession* window = LastSessionWindow();
    ASSERT_NE(window, nullptr);
    const std::string programCells = Run(*window);
    EXPECT_TRUE(ui.Done());
    CloseSessionWindows();
    const std::string cells = folder_.Path("cohort.tsv");
    const run_session_test::ProgramRun run =
        run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path, "--cells", cells}, folder_.Path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(programCells.empty());
    EXPECT_EQ(FirstDifference(programCells, io_test::ReadAll(cells)), "");
    EXPECT_EQ(FirstDifference(programCells, expected).empty(), !c.selects);
  }
}

TEST_F(PreRunMpSirTest, TheNoticesAreToldAndTheRunGoesOnAlike) {
  const std::string path = TSessionText()
                               .Set("Flags", "Stop Analysis at Matching Record", "true")
                               .Set("Flags", "Historic Compatibility", "true")
                               .Sample(folder_, "told") +
                           ".txt";
  ASSERT_TRUE(Client().OpenFile(path));
  TMDISession* window = LastSessionWindow();
  ASSERT_NE(window, nullptr);
  ui.ExpectBox(
        "ALERT:\n\nBecause you have selected the\n\n  \"Early Exit At Next Record Matching the Following "
        "Criteria\"\n\nbut have not specified any criteria, the system will automatically\nexit individuals at the "
        "next record following their index record.",
        "Execute")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  ui.ExpectBox(
        "ALERT:\n\nYou have selected the Historic Compatiblity Option.\nThis option only exists to match analyses "
        "pre-dating\nthe release of MP-SIR.\n",
        "Execute")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  const std::string programCells = Run(*window);
  EXPECT_TRUE(ui.Done());
  CloseSessionWindows();
  const std::string cells = folder_.Path("told.tsv");
  const run_session_test::ProgramRun run =
      run_session_test::RunProgram(RUN_SESSION_PROGRAM, {path, "--cells", cells}, folder_.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
  for (const char* line :
       {"run-session: warning: Because you have selected the \"Early Exit At Next Record Matching the Following "
        "Criteria\" "
        "but have not specified any criteria, the system will automatically exit individuals at the next record "
        "following their index record. (\"Stop Analysis at Matching Record\" in section [Flags])\n",
        "run-session: warning: You have selected the Historic Compatiblity Option. This option only exists to match "
        "analyses "
        "pre-dating the release of MP-SIR. (\"Historic Compatibility\" in section [Flags])\n"}) {
    EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
  }
  EXPECT_FALSE(programCells.empty());
  EXPECT_EQ(FirstDifference(programCells, io_test::ReadAll(cells)), "");
}

}  // namespace
}  // namespace session_test
