// The rate checks before a run, refused alike by the program and by run-session, and the questions run-session answers
// Yes, its run mended as the program's Yes mends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/sessionui/windows/pre_run_variants.h"

namespace session_test {
namespace {

using session_edit::Edit;

// Edits three sample sessions until a rule of rates, MP-SIR rates or table size is broken, then
// hands the case to the fixture, which compares what the session window and run-session make of
// it. A refusal case carries the edits, the box text, the tab and the places in the session file,
// and the expected run-session line is derived from that same text and those places. A question
// case carries the edits, the expected lines and, where the answer changes the session, the edits
// that build the mended one. Edits take effect in list order, so a later one works on the result
// of those before it.
constexpr const char* kCrude = "crude-rates.vi";
constexpr const char* kTrends = "age-adjusted-trends.vi";
constexpr const char* kReferent = "referent-rates.vi";
// Indexes of the session dialog's tabs, as GetTab()->Current counts them. A case with -1 in their
// place names no tab, and ExpectRefusedAlike then skips the comparison.
constexpr int kTableTab = 3;
constexpr int kOutputTab = 4;

// Adds builders of test data to the base fixture. The helpers open and run nothing and keep no
// state between calls, so they can be nested, as in Joined(Joined(...), ...).
class PreRunRateTest : public PreRunVariantsTest {
 protected:
  // A variable of the crude-rates sample (Sex in Var1, two groupings; Race in Var2, three) with count groupings of
  // the values of both sexes, each range lying in every grouping.
  std::vector<Edit> Widened(const char* section, int count) {
    // Any section other than Var1 is treated as Race, so a third variable passed here would
    // wrongly get three own groupings and the name Other.
    const bool sex = std::string(section) == "Var1";
    const int own = sex ? 2 : 3;
    std::vector<Edit> edits;
    // The sample's own groupings are overwritten in place first, counted from 1 as the Value keys
    // are, so that they too hold the range 1-2 and not a single value.
    for (int n = 1; n <= own; ++n) {
      edits.push_back({kCrude, section, Keep("Value" + std::to_string(n)), "1-2"});
    }
    // The rest is added behind the last own grouping. For Var1 and a count of 4300 that is 4300 -
    // 2 = 4298 more, for Var2 4300 - 3 = 4297. The count must not be below the variable's own
    // number, or the difference turns negative.
    edits.push_back(AddedGroupings(kCrude, section, own, sex ? "Female" : "Other", count - own, "1-2"));
    // NonDiscrete goes along with the number of groupings that are ranges. Here that is the full
    // count; a case below with the single range 1-3 sets it to 1, and one with 1-2 and 2-3 sets it
    // to 2.
    edits.push_back({kCrude, section, "NonDiscrete", Keep(std::to_string(count))});
    return edits;
  }
  // Takes the first list by value and appends to that copy, so the caller's lists stay as they
  // were. The order matters: edits in the second list are applied later and win where both set the
  // same key.
  static std::vector<Edit> Joined(std::vector<Edit> first, const std::vector<Edit>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }
  // The box text serves twice, as the text the window must show and as the source of the
  // run-session line, so a changed wording is edited in one place. Fields of TPreRunRefusal not
  // named here, such as the boxes before the refusal, its type and its caption, keep their
  // defaults.
  static TPreRunRefusal Refusal(const char* what, std::vector<Edit> edits, const std::string& box, int tab,
                                const std::vector<TSessionPlace>& places) {
    return {.what = what, .edits = std::move(edits), .box = box, .tab = tab, .line = RunSessionLine(box, places)};
  }
};

// The three size limits share this beginning; the cases append the number, its unit and the limit.
const std::string kSizeHead = "ALERT:\n\nThe resulting matrix would contain ";
const std::vector<TSessionPlace> kBothDimensions = {Place("Var1", "Dimension"), Place("Var2", "Dimension")};
// The MP-SIR refusals and the question about the missing year end their places with this flag,
// because the same table is judged by these rules when the mode is on.
const TSessionPlace kMode = Place("Flags", "MPSIR Referent Rates");

// Cases that hold when the session is opened in the window and executed from there, so the whole
// way through the dialog is tested, including the tab it is left on where one is given.
TEST_F(PreRunRateTest, TheRefusalsOfTheRateChecksAreAlike) {
  // Most cases break a rule with the fewest keys. In the NOT case, grouping A is what matters: it
  // has != on Race and also uses Primary Site, so the operator stands in a grouping of mixed field
  // kinds. In the case of the base used twice, Var4 gets a name of its own, Age Again, and is
  // still caught, since BaseName is compared and the box lists the base.
  const std::vector<TPreRunRefusal> refusals = {
      Refusal("two age fields",
              {{kTrends, "Var1", "Dimension", "0 (Row)"},
               {kTrends, "Var1", "Dimension Level", "0"},
               {kTrends, "Var5", "Dimension", "1 (Column)"},
               {kTrends, "Var5", "Dimension Level", "1"}},
              "ALERT:\n\nInvalid combination of age variables.  You can not have more\nthan one age variable when "
              "producing age-adjusted rates/trends.",
              kTableTab, {Place("Var1", "Dimension"), Place("Var5", "Dimension")}),
      Refusal("a NOT across field kinds",
              Joined({{kCrude, "Var2", "Name", "Race Merge"}},
                     Merged(kCrude, "Var2",
                            {{"A", "{main.Race} != 1\nAND {main.Primary Site} = 1"},
                             {"B", "{main.Primary Site} = 2"},
                             {"C", "{main.Race} = 3"}},
                            false)),
              "ALERT:\n\nThe following merged variable:\n\nRace Merge\n\nuses the \"NOT\" operator in a grouping that "
              "has fields\nof different types (e.g. population and non-population fields).\nTherefore it can not be "
              "used when producing the requested rates/trends.\n",
              kTableTab, {Place("Var2", "Origin")}),
      Refusal(
          "no minimum population",
          {{kCrude, "Flags", "Use Min Population For Rate", "true"}, {kCrude, "Flags", "Min Population For Rate", "0"}},
          "ALERT:\n\nA value greater than zero is required on the output tab\nto flag statistics for minimum "
          "population count.",
          kOutputTab, {Place("Flags", "Use Min Population For Rate"), Place("Flags", "Min Population For Rate")}),
      Refusal("two non-population variables",
              // In the order the Table page stores the axes (pages, rows, columns).
              {{kReferent, "Var2", "Dimension", "2 (Page)"},
               {kReferent, "Var4", "Name", "Stage"},
               {kReferent, "Var4", "BaseName", "Stage"},
               {kReferent, "Var4", "Dimension Level", "1"}},
              "ALERT:\n\nThe following variables:\n\n\tPrimary Site\n\tStage\n\nare not population variables.\n\n\n"
              "When producing MP-SIR compatible rates,\nthere must be only one non-population variable.",
              kTableTab, {Place("Var2", "Dimension"), Place("Var4", "Dimension"), kMode}),
      Refusal(
          "no non-population variable", {{kReferent, "Var2", "Dimension", "3 (Not Applicable)"}},
          "ALERT:\n\nNo non-population variables have been specified.\nWhen producing MP-SIR compatible rates,\none "
          "non-population variable is required.\n",
          kTableTab, {kMode}),
      Refusal("a base twice",
              {{kReferent, "Var4", "Name", "Age Again"},
               {kReferent, "Var4", "BaseName", "Age at Diagnosis"},
               {kReferent, "Var4", "Dimension", "0 (Row)"},
               {kReferent, "Var4", "Dimension Level", "2"}},
              "ALERT:\n\nThe following base variables are in the table more than once:\n\n\tAge at Diagnosis\n\n\n"
              "When producing MP-SIR compatible rates, a base variable\ncan not be used more than once in the table.",
              kTableTab, {Place("Var3", "BaseName"), Place("Var4", "BaseName"), kMode}),
      Refusal(
          "a merged non-population variable with the other grouping",
          Joined({{kReferent, "Var2", "Name", "Site Merge"}, {kReferent, "Var2", "AddOther", "true"}},
                 Merged(kReferent, "Var2", {{"A", "{main.Primary Site} = 1"}, {"B", "{main.Primary Site} = 2"}}, true)),
          "ALERT:\n\nThe following non-population variable:\n\nSite Merge\n\nis a merged variable and has the "
          "\"Other\" grouping,\ntherefore it cannot be used in MP-SIR analyses.\n",
          kTableTab, {Place("Var2", "Origin"), Place("Var2", "AddOther"), kMode}),
      Refusal("a merged non-population variable holding a population field",
              Joined({{kReferent, "Var2", "Name", "Site Merge"}},
                     Merged(kReferent, "Var2",
                            {{"A", "{main.Primary Site} = 1\nAND {main.Sex} = 1"}, {"B", "{main.Primary Site} = 2"}},
                            true)),
              "ALERT:\n\nThe following merged (non-population) variable:\n\nSite Merge\n\ncontains a population "
              "variable,\ntherefore it cannot be used in MP-SIR analyses.\n",
              kTableTab, {Place("Var2", "Origin"), kMode}),
  };
  for (const TPreRunRefusal& refusal : refusals) {
    ExpectRefusedAlike(refusal);
  }
}

// The Table page gives a base variable the database's groupings, the Statistic page keeps the normal method of rate
// ratios only with the modified gamma intervals of age-adjusted rates, and the Output page hides no statistics in the
// MP-SIR rates mode and at least the database's minimum of cases otherwise: the dialog's checks see these sessions as
// the file holds them.
TEST_F(PreRunRateTest, TheRefusalsOfSessionsThePagesWouldChangeAreAlike) {
  // Shared ending of both refusals of the normal method; the part before it tells whether the
  // later groupings overlap the first or lie apart from it.
  const std::string normal =
      "When the \"Include Rate Ratios\" option is used along with the\n\"Normal Method\", all subsequent groupings "
      "must be contained in the first.\n";
  const std::vector<TSessionPlace> normalPlaces = {Place("Flags", "Include Rate Ratios"), Place("Var2", "Value1"),
                                                   Place("Flags", "Normal Conf. Intervals For Ratios")};
  // The sizes are products of the grouping counts, with ten cells for each pair: 4300 x 4300 x 10
  // = 184,900,000 cells and 321 x 320 x 10 = 1,027,200 cells per page. The second is just over its
  // limit, as 320 x 320 x 10 is exactly 1,024,000. With both variables on pages, 507 x 505 =
  // 256,035 pages, while 506 x 505 = 255,530 would pass. The first case is also over the limit per
  // page, so it shows that the total is reported first.
  const std::vector<TPreRunRefusal> refusals = {
      Refusal("cells", Joined(Widened("Var1", 4300), Widened("Var2", 4300)),
              kSizeHead + "184,900,000 cells.\n\nThe maximum allowed is 180,000,000.", kTableTab, kBothDimensions),
      Refusal("cells per page", Joined(Widened("Var1", 321), Widened("Var2", 320)),
              kSizeHead + "1,027,200 cells per page.\n\nThe maximum allowed is 1,024,000.", kTableTab, kBothDimensions),
      Refusal("pages",
              Joined(Joined(Widened("Var1", 507), Widened("Var2", 505)),
                     {{kCrude, "Var1", "Dimension", "2 (Page)"}, {kCrude, "Var2", "Dimension", "2 (Page)"}}),
              kSizeHead + "256,035 pages.\n\nThe maximum allowed is 256,000.", kTableTab, kBothDimensions),
      Refusal("a table grouping splitting an age-adjusting one",
              {{kTrends, "Var5", "Name", "Age Groups"},
               {kTrends, "Var1", "Dimension", "0 (Row)"},
               {kTrends, "Var1", "Dimension Level", "0"},
               {kTrends, "Var1", "Value2", "1-2"},
               {kTrends, "Var1", "Value3", "3-9"}},
              "ALERT:\n\nInvalid combination of age variables.  A grouping\ndefined in the table variable:\n\nAge at "
              "Diagnosis\n\ncontains partial grouping(s) defined in the\nage-adjusting variable.",
              kTableTab, {Place("Var1", "Dimension"), Place("Var5", "Type")}),
      Refusal("overlapping population groupings", {{kReferent, "Var3", "Value2", "0-4"}},
              "ALERT:\n\nThe following variable:\n\n\tAge at Diagnosis\n\nis a population variable with overlapping "
              "groupings.\n\nWhen producing MP-SIR compatible rates, population\nvariables can not have overlapping "
              "groupings.\n",
              -1, {Place("Var3", "Value1"), kMode}),
      Refusal("a non-population variable of one grouping", {LastGrouping(kReferent, "Var2", 1, "One")},
              "ALERT:\n\nThe following non-population variable:\n\nPrimary Site\n\nhas only one grouping.  At least "
              "two groupings\nare required for use in MP-SIR analyses.\n",
              kTableTab, {Place("Var2", "Value1"), kMode}),
      Refusal("the normal method over groupings not contained in the first",
              {{kCrude, "Var2", "Value1", "1-2"},
               {kCrude, "Var2", "Value2", "2-3"},
               {kCrude, "Var2", "NonDiscrete", "2"},
               {kCrude, "Flags", "Normal Conf. Intervals For Ratios", "true"}},
              "ALERT:\n\nThe first grouping of the last row variable:\n\nRace\n\noverlaps with one or more of it's "
              "subsequent groupings.\nAll subsequent groupings are not fully contained in the first grouping.\n\n" +
                  normal,
              -1, normalPlaces),
      Refusal("the normal method over groupings apart from the first",
              {{kCrude, "Flags", "Normal Conf. Intervals For Ratios", "true"}},
              "ALERT:\n\nThe first grouping of the last row variable:\n\nRace\n\ndoes not contain all of it's "
              "subsequent groupings.\n\n" +
                  normal,
              -1, normalPlaces),
      Refusal("hidden statistics of MP-SIR rates", {{kReferent, "Flags", "Min Cases For Rate", "5"}},
              "ALERT:\n\nWhen producing MP-SIR compatible rates,\nyou can not hide any statistics.", -1,
              {Place("Flags", "Min Cases For Rate"), kMode}),
  };
  // These go through ExpectChecksRefuseAlike and not ExpectRefusedAlike, because opening the pages
  // would alter the values under test before the checks saw them.
  for (const TPreRunRefusal& refusal : refusals) {
    ExpectChecksRefuseAlike(refusal);
  }
}

// The rules here depend on keys and formats of the database, which a session edit cannot reach, so
// UseDatabaseCopy supplies the edits that go with a changed copy.
TEST_F(PreRunRateTest, TheRefusalsOverTheDatabasesOwnKeysAndFormatsAreAlike) {
  // The same key and variable, RateProblemVars with Sex, lead to a refusal for trends but to a
  // question for crude rates, as the first question case below shows.
  ExpectRefusedAlike(Refusal("a problem variable of trends", UseDatabaseCopy(kTrends, {{"RateProblemVars", "Sex"}}),
                             "ALERT:\n\nThe following variable:\n\nSex <Table tab>\n\nis not a population variable "
                             "and can not be used when calculating rates.",
                             -1, {Place("Var2", "Dimension"), Place("Flags", "Statistic")}));
  ExpectRefusedAlike(Refusal(
      "a population that can change for a person in MP-SIR rates",
      UseDatabaseCopy(kReferent, {{"RefRateProblemVars", "Primary Site"}}),
      "ALERT:\n\nThe following variable:\n\nPrimary Site <Table tab>\n\nis based on a population variable that can "
      "change for a person\nand can not be used when producing MP-SIR compatible rates.",
      -1, {Place("Var2", "Dimension"), kMode}));
  // Starts with the edits for the database copy, so that the regrouping appended below ends up in
  // the same session.
  std::vector<Edit> histology = UseDatabaseCopy(kReferent, {});
  // Histology codes from 8000 to 9999, as a regrouping of them may group them.
  SetCopiedFormat("Histology", {"8000-9999=* 8000-9999"});
  // Turns Var2 into a user regrouping of Histology with two ranges of 1,000 codes, 8000-8999 and
  // 9000-9999. Together they cover the 9999 - 8000 + 1 = 2,000 codes of the copied format, while
  // the session itself names just two groupings. The refusal therefore comes from the widening
  // with ungrouped values and not from the number of groupings in the file.
  for (const Edit& edit : std::vector<Edit>{{kReferent, "Var2", "Origin", "1 (User)"},
                                            {kReferent, "Var2", "Name", "Histology Groups"},
                                            {kReferent, "Var2", "BaseName", "Histology"},
                                            {kReferent, "Var2", "Value1", "8000-8999"},
                                            {kReferent, "Var2", "Value2", "9000-9999"},
                                            {kReferent, "Var2", "MaxValue", "9999"},
                                            {kReferent, "Var2", "NonDiscrete", "2"},
                                            LastGrouping(kReferent, "Var2", 2, "Other Histologies")}) {
    histology.push_back(edit);
  }
  ExpectRefusedAlike(Refusal(
      "a non-population regrouping widened past 2000 groupings", histology,
      "ALERT:\n\nThe following (non-population) variable:\n\nHistology Groups\n\nwill contain over 2000 formats "
      "when ungrouped values are added.\nThe resulting matrix will be too large to use for MP-SIR "
      "analyses.\n\nUse a merged variable to create desired groupings.\n",
      -1, {Place("Var2", "Value1"), kMode}));
}

// The expected lines begin with "answered Yes: " for a question and with "warning: " for a notice
// that leaves nothing to choose. Where mended edits are given, they describe the whole mended
// session from the sample on, so they repeat the edits that Yes leaves standing.
TEST_F(PreRunRateTest, RunSessionAnswersTheQuestionsYesAndRunsTheMendedSession) {
  // Question texts are written here on one line, with spaces where a box would break the line, as
  // run-session prints them.
  const std::string problem =
      "The following variable: Sex <Table tab> is not a population variable and can not be used when calculating "
      "rates. The resulting matrix will contain counts only. Would you like to run anyway?";
  {
    // Yes keeps the table but gives up the rates, which the mended session states as blank rates
    // and populations. The list leaves out the changed database copy, so that session has no
    // problem variable to ask about.
    std::vector<Edit> mended = {{kCrude, "Flags", "Blank Rates and Pops", "true"}};
    ExpectAnsweredAlike({"a problem variable of crude rates",
                         UseDatabaseCopy(kCrude, {{"RateProblemVars", "Sex"}}),
                         {"answered Yes: " + RunSessionLine(problem, {Place("Var1", "Dimension")})},
                         mended});
  }
  // A warning variable, unlike a problem variable, still gets its rates: Yes records the consent
  // in a flag and blanks nothing.
  ExpectAnsweredAlike(
      {"a warning variable",
       UseDatabaseCopy(kCrude, {{"RateWarningVars", "Race"}}),
       {"answered Yes: " + RunSessionLine("The following variable: Race <Table tab> is not a population variable and "
                                          "may cause misleading rates. Would you like to run anyway?",
                                          {Place("Var2", "Dimension")})},
       {{kCrude, "Flags", "Run With Pop Warning Var", "true"}}});
  // Both variables move to columns, which leaves no last row variable for the ratios. The mended
  // list repeats the two moves and turns the ratios off.
  ExpectAnsweredAlike(
      {"rate ratios without a row variable",
       {{kCrude, "Var1", "Dimension", "1 (Column)"}, {kCrude, "Var2", "Dimension", "1 (Column)"}},
       {"answered Yes: " + RunSessionLine("You have requested: \"Include Rate Ratios on the Last Row Variable "
                                          "Groupings\". There are no row variables.  Would you like to run anyway "
                                          "(without producing rate ratios)?",
                                          {Place("Flags", "Include Rate Ratios")})},
       {{kCrude, "Var1", "Dimension", "1 (Column)"},
        {kCrude, "Var2", "Dimension", "1 (Column)"},
        {kCrude, "Flags", "Include Rate Ratios", "false"}}});
  // The first grouping 1-3 takes in the later ones, so this is a question, whereas 1-2 followed by
  // 2-3 under the normal method is refused above, because 3 lies outside the first. Yes changes no
  // key, hence the empty list; the last text is the remark about the overlap.
  ExpectAnsweredAlike(
      {"rate ratios over groupings in the first",
       {{kCrude, "Var2", "Value1", "1-3"}, {kCrude, "Var2", "NonDiscrete", "1"}},
       {"answered Yes: " +
        RunSessionLine("The first grouping of the last row variable: Race overlaps with one or more of it's "
                       "subsequent groupings. All subsequent groupings are fully contained in the first grouping. "
                       "Each subsequent grouping is compared to the first grouping when the \"Include Rate Ratios\" "
                       "option is used. The algorithms for the confidence intervals and the significance testing "
                       "assume non-overlapping groups. Please use caution when interpreting these results. Would "
                       "you like to continue?",
                       {Place("Flags", "Include Rate Ratios"), Place("Var2", "Value1")})},
       {},
       "as the ratio variable contains overlapping groupings."});
  {
    // Shared by the edited and the mended session, so that they differ in AddOther alone. The !=
    // in A stands in a grouping with a single field, so the refusal of NOT across field kinds does
    // not apply.
    const std::vector<std::pair<std::string, std::string>> groupings = {
        {"A", "{main.Race} != 1"}, {"B", "{main.Primary Site} = 2"}, {"C", "{main.Race} = 3"}};
    const std::string merged =
        "The last row variable: Race Merge is a merged variable. Orbalux can not determine if merged variables "
        "contain overlapping groupings. Each subsequent grouping is compared to the first grouping when the "
        "\"Include Rate Ratios\" option is used. The algorithms for the confidence intervals and the significance "
        "testing assume non-overlapping groups. Please use caution when interpreting these results. Would you like "
        "to continue?";
    const std::vector<TSessionPlace> mergedPlaces = {Place("Flags", "Include Rate Ratios"), Place("Var2", "Origin")};
    // One session raises two questions, and their order is part of the test: first the one about
    // the other grouping, which Yes drops, then the one about ratios over a merged variable, which
    // Yes leaves unchanged.
    ExpectAnsweredAlike(
        {"the other grouping of a merged variable",
         Joined({{kCrude, "Var2", "Name", "Race Merge"}, {kCrude, "Var2", "AddOther", "true"}},
                Merged(kCrude, "Var2", groupings, false)),
         {"answered Yes: " +
              RunSessionLine("The following merged variable: Race Merge can not be used with the \"Include Other "
                             "Grouping\" option when producing the requested rates/trends. Orbalux can not determine "
                             "populations or standard populations for the \"other\" grouping. Would you like to run "
                             "without the \"other\" grouping?",
                             {Place("Var2", "AddOther")}),
          "answered Yes: " + RunSessionLine(merged, mergedPlaces)},
         Joined({{kCrude, "Var2", "Name", "Race Merge"}}, Merged(kCrude, "Var2", groupings, false)),
         ""});
  }
  // Cutting Race to its first grouping is enough to raise the question. No mended edits are given,
  // as Yes does not alter the session.
  ExpectAnsweredAlike({"a variable of one grouping",
                       {LastGrouping(kCrude, "Var2", 1, "White")},
                       {"answered Yes: " + RunSessionLine("The following variable has only one grouping defined: Race "
                                                          "Continue?",
                                                          {Place("Var2", "Value1")})}});
  // Var5 leaves the table and loses its special type, and Var3 gets Dimension Level 0 in the same
  // step. The missing year is a recommendation and not a rule, so run-session goes on after Yes.
  ExpectAnsweredAlike(
      {"MP-SIR rates without the year",
       {{kReferent, "Var5", "Dimension", "3 (Not Applicable)"},
        {kReferent, "Var5", "Type", "0 (Not Special)"},
        {kReferent, "Var3", "Dimension Level", "0"}},
       {"answered Yes: " + RunSessionLine("The following is not in the table: Population Year Variable When producing "
                                          "MP-SIR compatible rates, it is recommended that the population Age "
                                          "variable and Year variable be included in the table. Would you like to "
                                          "run anyway?",
                                          {kMode})}});
  // A notice with no choice in it: run-session states it as a warning and runs the session as it
  // is.
  ExpectAnsweredAlike({"first matching records",
                       {{kCrude, "Flags", "Selection Type", "2 (First Match)"}},
                       {"warning: " + RunSessionLine("When First Matching Record Selection is used, the population "
                                                     "will not be adjusted to account for people who are no longer at "
                                                     "risk. Once a record is included for a person, that person is "
                                                     "no longer at risk.",
                                                     {Place("Flags", "Selection Type")})}});
}

}  // namespace
}  // namespace session_test
