// The rule table of the session text form: every key that the text form of a session of any kind holds has a rule,
// and the values the rules refuse are refused by the reader with the sentence that names section, key and value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_set.h"
#include "library/io/qm_ini_file.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;

TSessionVar Variable(const char* name, int32_t dimension, int32_t type, int32_t origin) {
  TSessionVar variable(name, dimension, 9, type);
  variable.SetName(name);
  variable.SetOrigin(origin);
  variable.SetConversion("1,2,0,0");
  variable.SetUserDescription("described");
  return variable;
}

// A session of the statistic that fills every key its text form has: texts, a file, a subset, a variable of each
// origin and of the special types with keys of their own, every special string, every parameter.
TSession EveryKey(int32_t statistic) {
  TSession session(statistic);
  for (const char* title : {"First", "Second"}) {
    session.AddTitleLine(title);
  }
  session.SetDatabase("Registry");
  session.SetRateTable("Rates");
  session.SetInterval("12,24");
  session.SetMatrixInterval("60");
  session.SetStandardYear("2000 US");
  session.AddFile(TVellFile::kCase, "cases.cbf");
  session.AddFile(TVellFile::kStdPop, "");
  // A selection of a type the kind holds.
  const int32_t kind = session.GetSessionType();
  const int32_t subsetType = kind == TSession::kSurvival      ? TSubset::kSurvival
                             : kind == TSession::kCaseListing ? TSubset::kCaseList
                             : kind == TSession::kMpSir       ? TSubset::kMpSir
                                                              : TSubset::kSecondary;
  session.AddSubset("{main.Sex}=1\r\nAnd {main.Race}=2", "Male\r\nand White", subsetType);
  TSessionVar base = Variable("Sex", TSessionVar::kRow, TSessionVar::kNotSpecial, TSessionVar::kBase);
  base.AddFormat("Male", "1", nullptr);
  base.AddFormat("Female", "2", nullptr);
  session.AddVariable(base);
  TSessionVar merged = Variable("Sites", TSessionVar::kColumn, TSessionVar::kNotSpecial, TSessionVar::kMerged);
  merged.AddFormat("Lung~{main.Site}=1", "1", "{main.Site}=1");
  session.AddVariable(merged);
  TSessionVar events = Variable("Events", TSessionVar::kNotApplicable, TSessionVar::kMpSirEvent, TSessionVar::kUser);
  QmSet selected(4);
  selected.SelectRecord(2, true);
  events.SetEvents(&selected);
  session.AddVariable(events);
  TSessionVar inclusion =
      Variable("Inclusion", TSessionVar::kNotApplicable, TSessionVar::kMpSirRateInclusion, TSessionVar::kUser);
  inclusion.AddFormat("All", "1-4", "raw");
  session.AddVariable(inclusion);
  for (const char* name : session_text::CalculatedVariableNames(session.GetSessionType())) {
    TSessionVar calculated =
        Variable(name, TSessionVar::kNotApplicable, TSessionVar::kNotSpecified, TSessionVar::kCalculated);
    calculated.SetMaxValue(0);  // the session's parameters give the calculations no values
    session.AddVariable(calculated);
  }
  for (int32_t i = 0; i < TSession::kNumSpecialStrings; ++i) {
    session.SetSpecialString(i, i == special_strings::kFootnote ? "\tA note\r\n" : "Sex");
  }
  return session;
}

std::vector<TSession> EveryKind() {
  std::vector<TSession> sessions;
  for (const int32_t statistic :
       {statistic_codes::kFrequency, statistic_codes::kCrudeRates, statistic_codes::kRelativeSurvival,
        statistic_codes::kCaseListing, statistic_codes::kMpSir, statistic_codes::kCrudePrevalence}) {
    sessions.push_back(EveryKey(statistic));
  }
  TSession& mpsir = sessions[4];
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 1);
  const TSession rates = EveryKey(statistic_codes::kCrudeRates);
  mpsir.SetRateSession(&rates);
  return sessions;
}

TEST(SessionKeyRulesTest, EveryKeyOfEveryKindHasARule) {
  for (const TSession& session : EveryKind()) {
    QmIniFile document;
    session.WriteText(document, false);
    int32_t keys = 0;
    for (int32_t s = 0; s < document.GetNumSections(); ++s) {
      std::string section = document.GetSectionName(s);
      section = section.substr(1, section.size() - 2);
      QmIniSection& lines = *document.GetSection(s);
      for (int32_t k = 0; k < lines.GetNumLines(); ++k) {
        const char* key = lines.GetLine(k).GetKey();
        EXPECT_NE(session_text::KeyRule(session.GetSessionType(), section, key), "")
            << "kind " << session.GetSessionType() << ": [" << section << "] " << key;
        ++keys;
      }
    }
    EXPECT_GT(keys, 100) << session.GetSessionType();
    // What is written reads back.
    TSession read(statistic_codes::kFrequency);
    EXPECT_NO_THROW(read.ReadText(document, false)) << session.GetSessionType();
  }
  EXPECT_EQ(session_text::KeyRule(TSession::kRate, "Var3", "Colour"), "");
  EXPECT_EQ(session_text::KeyRule(TSession::kRate, "Flags", "Number of Intervals"), "");
  EXPECT_EQ(session_text::KeyRule(TSession::kSurvival, "Flags", "Number of Intervals"),
            "a whole number from 0 to 9999");
  EXPECT_EQ(session_text::KeyRule(TSession::kMpSir, "SpecialStrings", "Begin Year Var~8"), "a field of the database");
  EXPECT_EQ(session_text::KeyRule(TSession::kMpSir, "RateVar2", "Dimension"), "a code from 0 to 8");
}

// Each parameter key refuses in the text form and in the record what its rule does not allow: a value past either
// end of its range, a fraction where a whole number belongs.
TEST(SessionKeyRulesTest, EveryParameterRefusesWhatItsRuleDoesNotAllow) {
  for (const TSession& kind : EveryKind()) {
    for (const auto keys :
         {session_text::CommonParameterKeys(), session_text::KindParameterKeys(kind.GetSessionType())}) {
      for (const session_text::ParameterKey& key : keys) {
        if (key.index == 0) {
          continue;  // the statistic decides the kind
        }
        const session_text::ValueRange range = session_text::AllowedValues(key);
        std::vector<double> refused = {range.high + 1, range.low - 1};
        if (range.open) {
          refused.insert(refused.end(), {range.low, range.high});
        }
        if (key.form != session_text::ValueForm::kReal) {
          refused.push_back(range.low + 0.5);
        }
        for (const double value : refused) {
          if (value < -2147483648.0 || value > 2147483647.0) {
            continue;  // beyond what the record's other readers hold; a real's range ends at the largest double
          }
          if (value == key.choice.unchosen && key.choice.statistics != 0) {
            continue;  // nothing chosen, which a session being edited may hold
          }
          TSession session = kind;
          session.SetParameter(key.index, value);
          const std::string message = std::string("Invalid File - \"") + key.key + "\" in section [Flags] is not " +
                                      session_text::RuleText(key) + ": \"" + session_text::ValueText(value) + "\"";
          EXPECT_EQ(RaisedMessage([&] { session.CheckValues(); }), message);
          QmIniFile document;
          EXPECT_EQ(RaisedMessage([&] { session.WriteText(document, false); }), message);
        }
      }
    }
  }
}

// A session of the statistic with every choice its kind's keys hold made (their ranges' first value above 0).
TSession Chosen(int32_t statistic) {
  TSession session(statistic);
  for (const auto keys :
       {session_text::CommonParameterKeys(), session_text::KindParameterKeys(session.GetSessionType())}) {
    for (const session_text::ParameterKey& key : keys) {
      if (key.choice.statistics != 0) {
        const session_text::ValueRange range = session_text::AllowedValues(key);
        session.SetParameter(key.index, range.open ? (range.low + range.high) / 2 : std::max(range.low, 1.0));
      }
    }
  }
  return session;
}

// 0 (the rate scale's -1) stands for nothing chosen: a session being edited (a new one, one saved with an edit left
// empty) holds it, but a session opened for a run does not where its statistic's run needs the choice; nor special or
// summary intervals a run cannot read. The refusal names section, key and value, and the statistic where only some
// need the choice.
TEST(SessionKeyRulesTest, NothingChosenIsRefusedWhereTheRunNeedsTheChoice) {
  struct Case {
    int32_t statistic;
    const char* key;
    const char* rule;  // null: the statistic needs no choice there
    double unchosen = 0;
  };
  const Case cases[] = {
      {statistic_codes::kRelativeSurvival, "Month Lost to Follow-up", "a whole number from 1 to 12"},
      {statistic_codes::kObservedSurvival, "Year Lost to Follow-up", "a whole number from 1801 to 2050"},
      {statistic_codes::kRelativeSurvival, "Months per Interval", "a whole number from 1 to 9999"},
      {statistic_codes::kCrudePrevalence, "Confidence Limit", "a number above 0 and below 100"},
      {statistic_codes::kRelativeSurvival, "Rate Table ID",
       "the ID of an expected-rate table, which the statistic \"Relative Survival\" needs"},
      {statistic_codes::kObservedSurvival, "Rate Table ID", nullptr},
      {statistic_codes::kAgeAdjustedTrends, "Standard Pop Year",
       "the number of a standard population, which the statistic \"Age-adjusted Trends\" needs"},
      {statistic_codes::kCrudeRates, "Standard Pop Year", nullptr},
      {statistic_codes::kMpSir, "Month of Study Start", "a whole number from 1 to 12"},
      {statistic_codes::kCrudePrevalence, "Duration Years", "a whole number from 1 to 999"},
      {statistic_codes::kCrudeRates, "Rates As Cases Per",
       "a whole number of cases from 1 to 2147483647 that rates are per, or 0 for 100000, which the statistic \"Crude "
       "Rates\" needs",
       -1},
      {statistic_codes::kFrequency, "Rates As Cases Per", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TSession session = Chosen(c.statistic);
    EXPECT_NO_THROW(session.CheckChosenValues());
    for (const auto keys :
         {session_text::CommonParameterKeys(), session_text::KindParameterKeys(session.GetSessionType())}) {
      for (const session_text::ParameterKey& key : keys) {
        if (std::string(key.key) == c.key) {
          session.SetParameter(key.index, c.unchosen);
        }
      }
    }
    EXPECT_NO_THROW(session.CheckValues());
    const std::string refusal = RaisedMessage([&] { session.CheckChosenValues(); });
    EXPECT_EQ(refusal, c.rule == nullptr ? "(nothing raised)"
                                         : std::string("Invalid File - \"") + c.key + "\" in section [Flags] is not " +
                                               c.rule + ": \"" + session_text::ValueText(c.unchosen) + "\"");
  }
  TSession intervals = Chosen(statistic_codes::kRelativeSurvival);
  intervals.SetMatrixInterval("12,6");
  EXPECT_NO_THROW(intervals.CheckValues());
  EXPECT_EQ(RaisedMessage([&] { intervals.CheckChosenValues(); }),
            "Invalid File - \"MatrixInterval\" in section [Session] is not whole numbers separated by \",\", each "
            "greater than the one before: \"12,6\"");
  intervals.SetMatrixInterval("12,24");
  intervals.SetInterval("5-1");
  EXPECT_EQ(RaisedMessage([&] { intervals.CheckChosenValues(); }),
            "Invalid File - \"Interval\" in section [Session] is not whole numbers from 1 on and rising ranges such as "
            "\"1-5,8\": \"5-1\"");
}

}  // namespace
