// The check of a session page's subset before its session is stored or run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/subset/ob_subset.h"
#include "library/core/qm_memory_stream.h"
#include "library/io/qm_ini_file.h"
#include "tests/engine/subset/subset_database.h"

namespace {

// A statement's text as the statement writes it.
std::string Text(const char* statement) {
  // Parsing and writing the text again evens out spacing, so "{main.Site}=3" can stand for
  // "{main.Site} = 3" in an expectation.
  return QmSearchStatement(statement).GetSearchStatement();
}

using subset_test::SubsetFixture;

// Each test opens the database, loads a subset with an entered and a stored text, and calls
// Verify. Verify converts the entered text to field values when that has not yet been done for
// this database, and reports a refused variable to the counter. The tests then compare both
// statements, the counter's entry and the id the subset was converted for.
class SubsetVerifyTest : public SubsetFixture {
 protected:
  // The text with category names and labels, such as {Tumor.Site} = 'Colon'.
  static std::string Entered(TObSubset& subset) { return subset.GetStatement().GetSearchStatement(); }
  // The text with stored values, such as {main.Site} = 3.
  static std::string Converted(TObSubset& subset) { return subset.GetConvertedStatement().GetSearchStatement(); }
  // Problem and dictionary lines of the counter's entry of name.
  static std::vector<std::string> Entry(const TVarCounter& counter, const char* name) {
    // A negative number means the name has no entry. Returning a marker makes the comparison fail
    // with a readable text instead of using -1 as an index.
    const int16_t n = counter.FindVariable(name, nullptr);
    if (n < 0) {
      return {"(not recorded)"};
    }
    std::vector<std::string> texts{counter.GetProblem(n).GetCString(), counter.GetUsage(n).GetCString()};
    const QmVector<QmString>& entry = counter.GetEntry(n);
    // Lines before kFirstDictionaryLine are skipped, so an entry without dictionary lines comes
    // back as just problem and usage.
    for (size_t i = TVarCounter::kFirstDictionaryLine; i < entry.size(); ++i) {
      texts.emplace_back(entry[i].GetCString());
    }
    return texts;
  }

  // Not a rate session, so the rules on which variables a selection may use do not apply to it.
  TSession session_{statistic_codes::kRelativeSurvival};
};

TEST_F(SubsetVerifyTest, AnEmptyStatementIsValid) {
  ASSERT_TRUE(OpenDatabase(0));
  TObSubset subset;
  subset.SetStatements(&database_, TObSubset::kSurvivalSelection, "", "", false);
  TVarCounter counter("Case Selection");
  EXPECT_TRUE(subset.Verify(&database_, &session_, &counter, true));
  EXPECT_EQ(Entered(subset), "");
  EXPECT_EQ(Converted(subset), "");
  EXPECT_EQ(counter.GetNumVariables(), 0);
}

TEST_F(SubsetVerifyTest, ReconvertsOnlyWhenNotConvertedForTheDatabase) {
  ASSERT_TRUE(OpenDatabase(0));
  TObSubset subset;
  std::string shown;
  // Set before SetStatements, because loading the statements is what sends the text to the
  // display.
  subset.SetDisplay([&shown](const char* text) { shown = text; });
  // The stored value 9 disagrees with 'Colon', which is 3. Seeing 3 or 9 later tells whether
  // Verify converted the entered text or left the stored one.
  subset.SetStatements(&database_, TObSubset::kSurvivalSelection, "{Tumor.Site} = 'Colon'", "{main.Site} = 9", false);
  EXPECT_EQ(shown, Text("{Tumor.Site}='Colon'"));
  // An id of 0 means not converted for a database yet; loading a stored text does not count as a
  // conversion.
  EXPECT_EQ(subset.GetConvertedForId(), 0);
  TVarCounter counter;
  ASSERT_TRUE(subset.Verify(&database_, &session_, &counter, false));
  EXPECT_EQ(Converted(subset), Text("{main.Site}=3"));
  EXPECT_EQ(subset.GetConvertedForId(), database_.GetID());

  // Converted for this database: the second check does not convert again.
  subset.GetConvertedStatement().GetLine(0).SetValue("9", -1);
  // The planted 9 survives because the id already matches this database, so code that changes the
  // converted statement directly must not rely on Verify to correct it.
  ASSERT_TRUE(subset.Verify(&database_, &session_, &counter, false));
  EXPECT_EQ(Converted(subset), Text("{main.Site}=9"));

  // Loaded again: converted anew.
  subset.SetStatements(&database_, TObSubset::kSurvivalSelection, "{Tumor.Site} = 'Colon'", "{main.Site} = 9", false);
  // Loading resets the id even though the database is the same, so the stored 9 gives way to 3
  // again.
  ASSERT_TRUE(subset.Verify(&database_, &session_, &counter, false));
  EXPECT_EQ(Converted(subset), Text("{main.Site}=3"));
  EXPECT_EQ(counter.GetNumVariables(), 0);
}

TEST_F(SubsetVerifyTest, RateSessionsHoldEachSelectionToItsVariables) {
  ASSERT_TRUE(OpenDatabase(0));
  struct Case {
    uint32_t type;
    const char* entered;
    const char* variable;
    const char* problem;  // null: valid
  };
  // Each selection type gets one variable it refuses and one it accepts: Age fits the age
  // selection, Sex the population selection and Site the case selection. The three kinds do not
  // overlap in these rows.
  const Case cases[] = {
      {TObSubset::kAgeSelection, "{Demographics.Sex} = 'Male'", "Sex", "is not age variable"},
      {TObSubset::kAgeSelection, "{Demographics.Age} = 1-4", "Age", nullptr},
      {TObSubset::kPopCaseSelection, "{Demographics.Age} = 1-4", "Age", "is not non-age pop variable"},
      {TObSubset::kPopCaseSelection, "{Demographics.Sex} = 'Male'", "Sex", nullptr},
      {TObSubset::kCaseSelection, "{Demographics.Sex} = 'Male'", "Sex", "is not a non-pop case variable"},
      {TObSubset::kCaseSelection, "{Tumor.Site} = 'Lung'", "Site", nullptr},
  };
  TSession rate(statistic_codes::kCrudeRates);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    TObSubset subset;
    // The stored text names a field the database lacks. It does no harm in the valid rows, as the
    // entered text is converted instead, and in the refused rows it shows that nothing was
    // replaced.
    subset.SetStatements(&database_, c.type, c.entered, "{main.Nothing} = 1", false);
    TVarCounter counter("Age Selection");
    const bool valid = subset.Verify(&database_, &rate, &counter, true);
    EXPECT_EQ(valid, c.problem == nullptr);
    // A valid row has no problem to look up, so the checks below are for refused rows.
    if (c.problem == nullptr) {
      continue;
    }
    // Problem first, then the name the counter was created with; no dictionary lines follow.
    EXPECT_EQ(Entry(counter, c.variable), (std::vector<std::string>{c.problem, "Age Selection"}));
    EXPECT_EQ(std::string(counter.Heading()),
              "<F> <v> in the selection <b> not valid for the database or <b> defined differently in this database.");
    EXPECT_EQ(std::string(counter.Trailer()), "Please remember to modify the selection.");
    EXPECT_EQ(Converted(subset), Text("{main.Nothing}=1"));  // unchanged
  }
  // Outside rate and prevalence sessions the rules do not apply.
  TObSubset subset;
  // The same Sex statement in an age selection was refused above; with the survival session it
  // passes.
  subset.SetStatements(&database_, TObSubset::kAgeSelection, "{Demographics.Sex} = 'Male'", "", false);
  TVarCounter counter;
  EXPECT_TRUE(subset.Verify(&database_, &session_, &counter, false));
}

TEST_F(SubsetVerifyTest, AFailedCheckRecordsTheVariableAndKeepsBothStatements) {
  ASSERT_TRUE(OpenDatabase(0));
  struct Case {
    const char* entered;
    const char* variable;
    // Problem, then usage, which is empty because the counter has no name here, then lines of the
    // form value^reason. A problem with the whole variable or statement has no such lines.
    std::vector<std::string> entry;
    // The stored statement (none: nothing can be rebuilt).
    const char* stored = "";
  };
  // 'Liver' is no label of Site, and 130 lies outside Age's range 0-120. Both rows have an empty
  // stored text, so there are no values to rebuild them from and the conversion error stands.
  const Case cases[] = {
      {"{Tumor.Site} = 'Liver'", "Site", {"invalid value", "", "'Liver'^could not find value/range"}},
      {"{Demographics.Age} = 130", "Age", {"invalid value", "", "130^could not find value/range"}},
      {"{Tumor.Stage} = 1", "Stage", {"not in database", ""}},
      {"{Tumor.Patient ID} = 1", "Patient ID", {"Unable to locate a format for 'Patient ID'.", ""}},
      // A stored statement that does not hold together is refused before any line converts.
      {"{Demographics.Sex} = 'Male'\r\nAN D{Tumor.Site} = 'Lung'",
       "Site",
       {"Could not convert search statement. In line 2: Invalid prefix found!", ""}},
      // Rebuilt from stored values the line does not hold together: a "<" before several labels.
      {"{Tumor.Site} < 'Liver'",
       "Site",
       {"Could not convert search statement. In line 1: Invalid operator found!", ""},
       "{main.Site} = 1-2,4-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    TObSubset subset;
    subset.SetStatements(&database_, TObSubset::kSurvivalSelection, c.entered, c.stored, false);
    TVarCounter counter;
    EXPECT_FALSE(subset.Verify(&database_, &session_, &counter, false));
    EXPECT_EQ(Entry(counter, c.variable), c.entry);
    EXPECT_EQ(std::string(counter.Heading()),
              "<F> <v> in the Case selection <b> not valid for the database or <b> defined differently in this "
              "database.");
    // The stored text is kept even when a rebuild from it was tried and failed, so a refused check
    // loses nothing.
    EXPECT_EQ(Converted(subset), Text(c.stored));
    EXPECT_EQ(Entered(subset), Text(c.entered));
    // The id stays 0, so a later Verify does not take the statement as already converted.
    EXPECT_EQ(subset.GetConvertedForId(), 0);
  }
}

// The subset's two texts kept in a case-listing session, written in the binary and the text form and read back.
TEST_F(SubsetVerifyTest, ASubsetStoredInASessionVerifiesToTheSameStatements) {
  ASSERT_TRUE(OpenDatabase(0));
  TObSubset edited;
  edited.SetStatements(&database_, TObSubset::kListingSelection, "", "", false);
  QmString message;
  // The statement combines several labels, an unordered list of ages with a range, parentheses
  // across two lines, a negation and a Base11 code, so a loss in either stored form would show.
  // Later steps need both texts, hence the ASSERT.
  ASSERT_TRUE(edited.StoreStatement(
      QmSearchStatement("({Tumor.Site} = 'Lung','Colon'\r\nOR {Demographics.Age} = 5,1-3,4)\r\nAND NOT "
                        "{Tumor.Morphology} = 0123"),
      message));
  // Copies taken now serve as the reference for both read-back sessions.
  const std::string entered = Entered(edited);
  const std::string converted = Converted(edited);
  TSession session(statistic_codes::kCaseListing);
  // The converted text comes first here and the entered one second, the reverse of SetStatements.
  // Swapping them would store each under the other's role.
  session.AddSubset(converted.c_str(), entered.c_str(), TObSubset::kListingSelection);

  QmMemoryStream stream;
  session.Write(stream);
  // The readers start as a different kind of session with no subsets added, so the listing subset
  // found below must come from what was read.
  TSession binary(statistic_codes::kFrequency);
  binary.Read(stream);
  QmIniFile document;
  session.WriteText(document, false);
  TSession text(statistic_codes::kFrequency);
  text.ReadText(document, false);
  for (TSession* read : {&binary, &text}) {
    ASSERT_EQ(read->GetNumSubsets(TObSubset::kListingSelection), 1);
    const TSubset& stored = *read->GetSubset(TObSubset::kListingSelection, 0);
    TObSubset loaded;
    // GetDisplay gives the entered text and GetStatement the converted one, put back in the order
    // SetStatements expects.
    loaded.SetStatements(&database_, TObSubset::kListingSelection, stored.GetDisplay(), stored.GetStatement(), false);
    TVarCounter counter;
    // A freshly loaded subset has no matching id, so this converts the entered text again and the
    // comparison below covers the result.
    EXPECT_TRUE(loaded.Verify(&database_, read, &counter, true));
    EXPECT_EQ(Entered(loaded), entered);
    EXPECT_EQ(Converted(loaded), converted);
  }
}

}  // namespace
