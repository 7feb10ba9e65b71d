// A session's own user-defined and merged variables checked against the opened database: what the variable counter
// receives for each kind of problem, the re-created variables, the merged variables' rebuilt groupings, the
// negation check, and the fields a merged variable's statements use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/headless_database_services.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session_var.h"
#include "engine/subset/merged_variable_checks.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/support/qm_test_support.h"

namespace {

using database_test::DatabaseFixture;
using qm_test::RaisedMessage;

// value, label (for a merged variable: name "~" statement lines joined by "~"), raw label.
struct Group {
  const char* value;
  const char* label;
  // Empty when the group has no stored statement; a merged group then cannot be rebuilt if its
  // label fails to convert.
  const char* raw = "";
};

// Builds the variable a session would carry, without touching the database. AddFormat takes the
// label before the value, the opposite of the order in Group.
TSessionVar SessionVariable(const char* base, const char* name, int32_t origin, std::initializer_list<Group> groups) {
  TSessionVar variable(base);
  variable.SetName(name);
  variable.SetOrigin(origin);
  for (const Group& group : groups) {
    variable.AddFormat(group.label, group.value, group.raw);
  }
  return variable;
}

// A window for the boxes; the headless boxes never look at it.
TWindow* SomeWindow() {
  // A static gives an address that is not null and stays valid for the whole run. The pointer must
  // not be used as a real window, since there is only one char behind it.
  static char window;
  return reinterpret_cast<TWindow*>(&window);
}

// Most of the work goes through AddVariableFromSession: a variable made by SessionVariable is
// checked against the opened database and either becomes a field there or is refused, with the
// reason in the counter. The later tests call the checks for merged variables directly. Boxes land
// in ui_.shown instead of on a screen, and the database has to be open before a variable is
// checked.
class VariableChecksTest : public DatabaseFixture {
 protected:
  VariableChecksTest() { SetDatabaseUI(&ui_); }
  // Runs before ui_ is destroyed, so the registered pointer does not outlive the object it points
  // to.
  ~VariableChecksTest() override { SetDatabaseUI(nullptr); }

  // The counter's entry of a name: problem, then its dictionary lines.
  static std::vector<std::string> Entry(const TVarCounter& counter, const char* name) {
    // Same convention as for other lookups in the counter: a negative number is "not there", and
    // the marker keeps it from being used as an index.
    const int16_t n = counter.FindVariable(name, nullptr);
    if (n < 0) {
      return {"(not recorded)"};
    }
    std::vector<std::string> texts{counter.GetProblem(n).GetCString()};
    const QmVector<QmString>& entry = counter.GetEntry(n);
    // The dictionary lines begin at index 5; what comes before is left out of the comparison.
    for (size_t i = 5; i < entry.size(); ++i) {
      texts.emplace_back(entry[i].GetCString());
    }
    return texts;
  }

  THeadlessDatabaseUI ui_;
};

TEST_F(VariableChecksTest, RegroupingsAndTheirProblems) {
  ASSERT_TRUE(OpenDatabase(0));
  TVarCounter counter;
  // A plain database variable is looked up by its own name, so the missing Stage reads "not in
  // database". The user variable on the same base below gets "base variable not found" instead.
  TSessionVar plain = SessionVariable("Stage", "Stage", TSessionVar::kBase, {{"1", "One"}});
  EXPECT_FALSE(AddVariableFromSession(database_, plain, &counter, "Table tab"));
  EXPECT_EQ(Entry(counter, "Stage"), std::vector<std::string>{"not in database"});

  struct Case {
    TSessionVar variable;
    std::vector<std::string> recorded;
  };
  std::vector<Case> cases;
  // The name is refused whatever the grouping holds: value 0 and its label are not mentioned in
  // the entry.
  cases.push_back({SessionVariable("Age", "latency", TSessionVar::kUser, {{"0", "Zero"}}),
                   {"latency is a name reserved for a system-generated variable."}});
  cases.push_back(
      {SessionVariable("Stage", "Stage Groups", TSessionVar::kUser, {{"1", "One"}}), {"base variable not found"}});
  // A calculated age needs an age variable as its base, and Sex is not one.
  cases.push_back({SessionVariable("Sex", "Sex At Prevalence", TSessionVar::kCalculatedAge, {{"1", "Men"}}),
                   {"based on wrong age variable"}});
  // Each bad range yields one line with its first missing value: 3-5 stops at 5, and so does
  // 0-2000000000, although nearly all of that range is missing. Value 1 of the last group exists,
  // but "=" is not allowed in a grouping name. The valid "Young" leaves no line.
  cases.push_back({SessionVariable("Age", "Age Wide", TSessionVar::kUser,
                                   {{"0-2", "Young"}, {"3-5", "Old"}, {"0-2000000000", "All"}, {"1", "A=B"}}),
                   {"invalid value(s)", "Old^5 not found", "All^5 not found", "A=B^grouping name invalid"}});
  // One counter each: a checked entry also takes a later variable of the same base field.
  for (Case& c : cases) {
    TVarCounter own;
    EXPECT_FALSE(AddVariableFromSession(database_, c.variable, &own, "Table tab")) << c.variable.GetName();
    EXPECT_EQ(Entry(own, c.variable.GetName()), c.recorded) << c.variable.GetName();
    EXPECT_EQ(own.GetNumRejected(), 1);
    // A refused variable must not leave a field behind, or a later lookup by name would find it.
    EXPECT_EQ(database_.GetFieldByName(c.variable.GetName(), true, false), nullptr);
  }
  TVarCounter shared;
  for (Case& c : cases) {
    AddVariableFromSession(database_, c.variable, &shared, "Table tab");
  }
  // Four variables, three entries: latency and Age Wide share base Age, while Stage and Sex have
  // one each. The shared entry keeps the problem recorded first.
  EXPECT_EQ(shared.GetNumVariables(), 3) << "the variables of Age go to the first checked entry of Age";
  EXPECT_EQ(Entry(shared, "latency").front(), "latency is a name reserved for a system-generated variable.");

  // A valid regrouping becomes an extra variable in memory only.
  TSessionVar fitting = SessionVariable("Age", "Age Fitting", TSessionVar::kUser, {{"0-2", "Young"}, {"3-4", "Old"}});
  // The description is set so that the empty text expected at the end shows it was not stored with
  // the database.
  fitting.SetUserDescription("[Age Fitting]");
  EXPECT_TRUE(AddVariableFromSession(database_, fitting, &counter, "Table tab"));
  const QmField* added = database_.GetFieldByName("Age Fitting", true, false);
  ASSERT_NE(added, nullptr);
  // The user-defined flag stays clear, which sets the variable apart from those the user saved in
  // the database.
  EXPECT_EQ(added->GetFlags(false) & kFieldUserDefined, 0u);
  EXPECT_EQ(added->GetMappedFieldName(), "Age");
  EXPECT_EQ(database_.GetFormat("Age Fitting")->GetNumLines(), 2);
  EXPECT_EQ(database_.GetVariableText("Age Fitting", false, true), "");

  // A prefixed name is checked without its record-type prefix.
  TSessionVar prefixed = SessionVariable("Sex", "First Event.Sex Again", TSessionVar::kUser, {{"1", "Men"}});
  // The record type is what marks "First Event." as a prefix; the field is then found as plain
  // "Sex Again".
  prefixed.SetRecordType(TSessionVar::kFirstEventRecord);
  // Without a counter the variable can still be added; here there is no problem to record.
  EXPECT_TRUE(AddVariableFromSession(database_, prefixed, nullptr, ""));
  EXPECT_NE(database_.GetFieldByName("Sex Again", true, false), nullptr);
}

TEST_F(VariableChecksTest, MergedVariablesAndTheirStatements) {
  ASSERT_TRUE(OpenDatabase(2));
  UserVarStruct regrouping;
  regrouping.name = "Age Young";
  regrouping.baseName = "Age";
  regrouping.format.SetName("Age Young");
  regrouping.format.AddLine("0-1", "Young");
  // Added first so that the grouping using Age Young meets an existing user variable, which is a
  // different problem from a field the database lacks.
  ASSERT_TRUE(database_.AddUserVariable(regrouping));

  TVarCounter counter;
  // Groups 1 to 4 each fail for a reason of their own: a user field, an unknown field, a field of
  // the linked database and a text without braces. Group 5 is valid and must not appear in the
  // entry, yet one bad group is enough to refuse the variable.
  TSessionVar broken = SessionVariable("Site", "Broken", TSessionVar::kMerged,
                                       {{"1", "Users~{main.Age Young} = 1"},
                                        {"2", "Unknown~{main.Stage} = 1"},
                                        {"3", "Linked~{main.Vital Status} = 1"},
                                        {"4", "Unparsed~main.Site = 1"},
                                        {"5", "Fine~{main.Site} = 'Lung'~OR {main.Sex} = 'Female'"}});
  EXPECT_FALSE(AddVariableFromSession(database_, broken, &counter, "Table tab"));
  EXPECT_EQ(
      Entry(counter, "Broken"),
      (std::vector<std::string>{"invalid grouping(s)", "Users^user field - Age Young", "Unknown^invalid field - Stage",
                                "Linked^related field - Vital Status", "Unparsed^invalid search statement"}));
  // Fields are listed once each in order of first use. Site comes after Vital Status because the
  // Unparsed group, which also names it, adds nothing; it is the Fine group that supplies it.
  EXPECT_STREQ(counter.GetUsedIn(counter.FindVariable("Broken", nullptr)), "Age Young;Stage;Vital Status;Site;Sex")
      << "the fields of the statements that parse";
  // The same unparsable group that the check above records as a problem makes this function raise,
  // so callers with unchecked variables must expect that.
  EXPECT_FALSE(RaisedMessage([&] { GetVariableFieldsText(broken, "~"); }).empty());

  // A label that changed ("Lungs" is now "Lung"): the statement is rebuilt from its stored values.
  TSessionVar changed = SessionVariable("Site", "Changed", TSessionVar::kMerged,
                                        {{"1", "Lungs~{main.Site} = \"Lungs\"", "{main.Site}=1,3"}});
  // A rebuilt grouping is recorded but does not refuse the variable, so an entry in the counter
  // does not by itself mean failure.
  EXPECT_TRUE(AddVariableFromSession(database_, changed, &counter, "Table tab"));
  EXPECT_EQ(Entry(counter, "Changed"),
            (std::vector<std::string>{"grouping(s) reconstructed", "Lungs^reconstructed from underlying values"}));
  // The session variable passed in is changed: stored values 1,3 become the current labels
  // 'Lung','Colon', and the group name before "~" is kept.
  EXPECT_STREQ(changed.GetFormat(0)->GetLabel(), "Lungs~ {main.Site} = 'Lung','Colon'");
  const QmField* merged = database_.GetFieldByName("Changed", true, false);
  ASSERT_NE(merged, nullptr);
  // Merged, but without the user-defined flag, like the added regrouping in the test before.
  EXPECT_EQ(merged->GetFlags(false) & (kFieldMerged | kFieldUserDefined), kFieldMerged);
  EXPECT_EQ(database_.GetFieldNumber("Changed", false, false), database_.GetNumDataFields() + 2)
      << "a merged variable answers with its own number";
  // The stored form is taken over as it was; the rebuild changed the label side alone.
  EXPECT_STREQ(database_.GetMergedFormat("Changed")->GetLine(0).GetLabel(), "{main.Site}=1,3");

  // A conversion that fails (a label of no value, and no stored form) makes the grouping invalid.
  TSessionVar refused =
      SessionVariable("Site", "Refused", TSessionVar::kMerged, {{"1", "Lungs~{main.Sex} = \"Unknown\""}});
  EXPECT_FALSE(AddVariableFromSession(database_, refused, &counter, "Table tab"));
  // The reason names the field whose value failed, Sex, and not the merged variable's base, Site.
  EXPECT_EQ(Entry(counter, "Refused"), (std::vector<std::string>{"invalid grouping(s)", "Lungs^Sex value invalid"}));
}

TEST_F(VariableChecksTest, MergedVariableGroupsAgainstTheCurrentFormats) {
  ASSERT_TRUE(OpenDatabase(0));
  QmFormat format;
  format.SetName("Site Merge");
  format.AddLine("1", "Lungs~{main.Site} = 1");
  format.AddLine("2", "Rest~{main.Nothing} = 2");
  QmFormat statements;
  // Group 2 has no stored statement yet. The check has to supply one, as the line count shows
  // further down.
  statements.AddLine("1", "{main.Site}=1");
  // A group that cannot be used makes the result false, and the box lists the failing group but
  // not the valid Lungs.
  EXPECT_FALSE(VerifyMergedVariable(database_, SomeWindow(), format, statements));
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].caption, "Invalid Merged Variable");
  EXPECT_EQ(ui_.shown[0].text,
            "ALERT:\n\nThe merged variable\n\n\tSite Merge\n\ncontains invalid values in the following grouping(s):  "
            "   \n\tRest:   Error: Invalid field 'Nothing'\n");
  // The second line is added even though the check failed, which keeps both formats equally long.
  ASSERT_EQ(statements.GetNumLines(), 2);
  EXPECT_STREQ(statements.GetLine(1).GetLabel(), "{main.Nothing} =99999999") << "a stored form that selects nothing";

  // A label that changed: the grouping is rebuilt from its stored values, in both formats, under its number.
  QmFormat changed;
  changed.SetName("Site Merge");
  changed.AddLine("1", "Lungs~{main.Site} = 1");
  changed.AddLine("7", "Rest~{main.Site} = \"Prostates\"");
  QmFormat stored;
  stored.AddLine("1", "{main.Site}=1");
  stored.AddLine("7", "{main.Site}=4");
  // "Prostates" is no label of Site, but the stored value 4 leads back to 'Prostate', so the
  // variable counts as valid and the user is merely informed.
  EXPECT_TRUE(VerifyMergedVariable(database_, SomeWindow(), changed, stored));
  EXPECT_EQ(ui_.shown.back().caption, "Merged Variable Converted");
  EXPECT_EQ(ui_.shown.back().icon, TBoxIcon::kInformation);
  EXPECT_STREQ(changed.GetLine(1).GetLabel(), "Rest~ {main.Site} = 'Prostate'");
  // The group came in as 7 and is rewritten as 2, its position in the format. The stored format
  // changes with it; the two are matched by this value, so they must stay in step.
  EXPECT_STREQ(changed.GetLine(1).GetValue(), "2");
  EXPECT_STREQ(stored.GetLine(1).GetLabel(), " {main.Site} = 4");
  EXPECT_STREQ(stored.GetLine(1).GetValue(), "2");
}

TEST_F(VariableChecksTest, NegationsThatMixVariableKinds) {
  // Names Age, Sex and Year as population variables before the database is opened. Site is left
  // out, and the cases below depend on that split.
  SetDatabaseKey("PopVars", "Age~Sex~Year");
  ASSERT_TRUE(OpenDatabase(0));
  struct Case {
    const char* first;
    const char* second;
    bool addOther;
    bool ageSeparately;
    bool mixed;
    bool other;
  };
  // mixed is set when one grouping has a negation and variables of both kinds, whether the negated
  // line is Site or Age. Sex with Age is one kind, unless ageSeparately is set, which turns row 3
  // into row 4. other needs the added "other" group: in row 5 Site and Sex stand in different
  // groupings and one is negated, and without the negation, in row 6, neither flag is set.
  const Case cases[] = {
      {"{main.Site} != 1\r\nAND {main.Sex} = 1\r\n", "{main.Site} = 2\r\n", false, false, true, false},
      {"{main.Site} = 1\r\nAND NOT({main.Age} = 1)\r\n", "{main.Site} = 2\r\n", false, false, true, false},
      {"{main.Sex} != 1\r\nAND {main.Age} = 1\r\n", "{main.Site} = 2\r\n", false, false, false, false},
      {"{main.Sex} != 1\r\nAND {main.Age} = 1\r\n", "{main.Site} = 2\r\n", false, true, true, false},
      {"{main.Site} != 1\r\n", "{main.Sex} = 2\r\n", true, false, false, true},
      {"{main.Site} = 1\r\n", "{main.Sex} = 2\r\n", true, false, false, false},
  };
  for (const Case& c : cases) {
    // The statements are passed as the raw label while the ordinary label holds just a name, so
    // the check has to work from the stored form.
    TSessionVar variable =
        SessionVariable("Site", "Mixed", TSessionVar::kMerged, {{"1", "First", c.first}, {"2", "Second", c.second}});
    variable.SetAddOther(c.addOther);
    // Both start as true so that a flag the function forgot to clear would show.
    bool mixed = true;
    bool other = true;
    // The return value is true when either flag is set.
    EXPECT_EQ(database_.CheckMergedVarNegation(variable, mixed, other, c.ageSeparately), c.mixed || c.other) << c.first;
    EXPECT_EQ(mixed, c.mixed) << c.first;
    EXPECT_EQ(other, c.other) << c.first;
  }
  bool mixed = true;
  bool other = true;
  EXPECT_FALSE(
      database_.CheckMergedVarNegation(SessionVariable("Age", "Plain", TSessionVar::kUser, {}), mixed, other, false));
  // A variable that is not merged has no statements to negate, but both flags must still be
  // cleared.
  EXPECT_FALSE(mixed || other);
}

TEST_F(VariableChecksTest, UsableVariablesAndTheFieldsOfStatements) {
  ASSERT_TRUE(OpenDatabase(0));
  EXPECT_TRUE(database_.CheckVariableUsable("Age Groups"));
  EXPECT_FALSE(database_.CheckVariableUsable("Nothing"));
  // The field has to exist at this point; otherwise the lookup after the next call would prove
  // nothing about its removal.
  ASSERT_NE(database_.AddExtraVariable("No Format", "Age", false), nullptr);
  // This check has a side effect: it drops the field, so a QmField pointer kept from
  // AddExtraVariable must not be used afterwards.
  EXPECT_FALSE(database_.CheckVariableUsable("No Format"));
  EXPECT_EQ(database_.GetFieldByName("No Format", true, false), nullptr) << "an extra variable without a format goes";

  QmFormat groupings;
  groupings.AddLine("1", "A~{main.Site} = 1~AND {main.Sex} = 2");
  groupings.AddLine("2", "B~{Tumor.Age} = 1~OR {main.Site} = 3");
  groupings.AddLine("3", "No statement");
  // The old entry must be gone from the result, which shows that the vector is emptied before it
  // is filled.
  QmVector<QmString> fields{QmString("stale")};
  EXPECT_EQ(CollectSelectionFields(fields, groupings, -1), (QmVector<QmString>{"Site", "Sex", "Age"}));
  // The number is a line index, not the line's value: 1 selects the line with value "2". Read
  // alone it starts with Age, so the order changes.
  EXPECT_EQ(CollectSelectionFields(fields, groupings, 1), (QmVector<QmString>{"Age", "Site"}));
  groupings.AddLine("4", "C~main.Site = 1");
  // Index 3 is the line just added, whose statement lacks braces and raises instead of being
  // skipped.
  EXPECT_FALSE(RaisedMessage([&] { CollectSelectionFields(fields, groupings, 3); }).empty());

  EXPECT_EQ(GetVariableFieldsText(SessionVariable("Age", "Age Groups", TSessionVar::kUser, {{"1", "A"}}), ";"), "Age");
  EXPECT_EQ(GetVariableFieldsText(SessionVariable("Site", "Merged", TSessionVar::kMerged, {{"1", "Plain label"}}), ";"),
            "Site")
      << "a merged variable whose statements name no field gives its base name";

  // The array form reads the statements of the format it is given; any other variable gives its base name alone.
  QmFormat statements;
  // Site is used twice but expected once in the result below.
  statements.AddLine("1", "A~{main.Site} = 1~AND {main.Sex} = 2~OR {main.Site} = 4");
  fields = {QmString("stale")};
  // The variable's own group "A" has no statement, so Site and Sex can only come from the format
  // passed in.
  EXPECT_EQ(
      GetVariableFields(fields, SessionVariable("Site", "Merged", TSessionVar::kMerged, {{"1", "A"}}), statements),
      (QmVector<QmString>{"Site", "Sex"}));
  EXPECT_EQ(
      GetVariableFields(fields, SessionVariable("Age", "Age Groups", TSessionVar::kUser, {{"1", "A"}}), statements),
      (QmVector<QmString>{"Age"}));
}

}  // namespace
