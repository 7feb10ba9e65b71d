// The shape of rate and frequency results: the calculation's variable order, the count table and its entry decoding,
// the refusals of tables too large, the statistic columns, the matrix size and its headings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calc/inc_calc_layout.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_number_filter.h"
#include "tests/engine/calc/inc_calc_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using inc_test::GroupCounts;
using inc_test::Groups;
using inc_test::Session;
using inc_test::Variable;
using qm_test::RaisedMessage;

// Lists the names in the session's own order, which is the order the count table is built in.
std::vector<std::string> Names(const TSession& session) {
  std::vector<std::string> names;
  for (const auto& variable : session.GetVariables()) {
    names.emplace_back(variable->GetName());
  }
  return names;
}

// Lists the label's texts from the outermost level to the innermost.
std::vector<std::string> Texts(const QmMatrixLabel& label) {
  std::vector<std::string> texts;
  for (int16_t i = 0; i < label.GetNumLabels(); ++i) {
    texts.emplace_back(label.GetLabel(i));
  }
  return texts;
}

TEST(IncCalcLayout, TheSessionIsReshapedForCounting) {
  TSession session = Session(statistic_codes::kAgeAdjustedTrends);
  session.AddVariable(Variable("Age", TSessionVar::kNotApplicable, TSessionVar::kPopulation, Groups(18)));
  session.AddVariable(Variable("Year", TSessionVar::kRow, TSessionVar::kTrend, Groups(5)));
  session.AddVariable(Variable("Site", TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(3)));
  session.AddVariable(Variable("Unused", TSessionVar::kNotApplicable, TSessionVar::kNotSpecial, Groups(2)));
  session.AddVariable(Variable("Sort", TSessionVar::kNotApplicable, TSessionVar::kSort, Groups(2)));
  session.AddVariable(Variable("Race", TSessionVar::kColumn, TSessionVar::kPopulation, Groups(3)));
  session.AddVariable(Variable("User age", TSessionVar::kPage, TSessionVar::kUserAge, Groups(2)));

  // The returned 18 is the number of age groups. Unused and Sort lie on no dimension and are
  // dropped. The others are put in order: ordinary variables, user age, populations, the trend
  // variable, and Age last, where its groups are neighbours in the count table.
  EXPECT_EQ(ReshapeRateSession(session), 18);
  EXPECT_EQ(Names(session), (std::vector<std::string>{"Site", "User age", "Race", "Year", "Age"}));
  const TSessionVar& year = *session.GetVariable("Year");
  EXPECT_EQ(year.GetDimension(), TSessionVar::kRow);
  // The trend variable goes on as a population variable, since its years select populations as
  // well as cases.
  EXPECT_EQ(year.GetType(), TSessionVar::kPopulation);
  // Site comes before Year on the rows, so Year has level 1, counted from 0.
  EXPECT_EQ(year.GetDimensionLevel(), 1);
  EXPECT_EQ(session.GetVariable("Age")->GetDimension(), TSessionVar::kNotApplicable);
}

// The calculation would leave a variable of another type out of the table, or count by one trend variable of two or
// of a session without trends: each is refused naming the variable's section and the key.
TEST(IncCalcLayout, VariablesTheCountLeavesOutAreRefused) {
  TSession sorted = Session(statistic_codes::kCrudeRates);
  sorted.AddVariable(Variable("Site", TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(3)));
  sorted.AddVariable(Variable("Sort", TSessionVar::kColumn, TSessionVar::kSort, Groups(2)));
  // On no dimension a sort variable is simply dropped, as in the test above. Here it lies on the
  // columns and is refused. Sections are numbered from 1, so the second variable is [Var2].
  EXPECT_EQ(RaisedMessage([&] { ReshapeRateSession(sorted); }),
            "Invalid File - \"Type\" in section [Var2] is not a type of a variable of a rate or frequency table: 0 "
            "(Not Special), 1 (User Age), 2 (Population) or 3 (Trend): \"7 (Sort)\"");
  TSession twice = Session(statistic_codes::kCrudeTrends);
  twice.AddVariable(Variable("Year", TSessionVar::kRow, TSessionVar::kTrend, Groups(5)));
  twice.AddVariable(Variable("Again", TSessionVar::kNotApplicable, TSessionVar::kTrend, Groups(5)));
  // The second trend variable is refused even though it lies on no dimension. The message names
  // both sections.
  EXPECT_EQ(RaisedMessage([&] { ReshapeRateSession(twice); }),
            "Invalid File - \"Type\" in section [Var2] is not a type other than 3 (Trend): section [Var1] holds the "
            "trend variable, and a session has one: \"3 (Trend)\"");
  TSession crude = Session(statistic_codes::kCrudeRates);
  crude.AddVariable(Variable("Year", TSessionVar::kRow, TSessionVar::kTrend, Groups(5)));
  // One trend variable would be allowed in a trend session, but crude rates compute no trends.
  EXPECT_EQ(RaisedMessage([&] { ReshapeRateSession(crude); }),
            "Invalid File - \"Type\" in section [Var1] is not a type other than 3 (Trend): the trend variable is the "
            "one trends are computed over, and the session computes none: \"3 (Trend)\"");
}

TEST(IncCalcLayout, EntriesDecodeIntoPagesRowsAndColumnGroups) {
  TSession session = Session(statistic_codes::kAgeAdjustedRates);
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
  session.AddVariable(Variable("Site", TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(3)));
  session.AddVariable(Variable("Sex", TSessionVar::kColumn, TSessionVar::kNotSpecial, Groups(2)));
  session.AddVariable(Variable("Registry", TSessionVar::kPage, TSessionVar::kPopulation, Groups(2)));
  session.AddVariable(Variable("Race", TSessionVar::kRow, TSessionVar::kPopulation, Groups(4)));
  session.AddVariable(Variable("Age", TSessionVar::kNotApplicable, TSessionVar::kPopulation, Groups(5)));
  ReshapeRateSession(session);
  // The last argument is the size of one count in bytes, which the limit on the table's size is
  // checked with.
  const TIncLayout layout(session, GroupCounts(session), 4);

  // Site, Sex, Registry, Race, Age: the last turns fastest.
  EXPECT_EQ(layout.GetEntryCount(), 3 * 2 * 2 * 4 * 5);
  // A stride is the product of the group counts that follow: 2 * 2 * 4 * 5 = 80 for Site, and 5
  // for Race, which has just Age behind it.
  EXPECT_EQ(layout.GetEntryStride(0), 80);
  EXPECT_EQ(layout.GetEntryStride(3), 5);
  EXPECT_EQ(layout.GetEntryStride(4), 1);
  // Registry, Race and Age are the population variables. They come last, so the populations form a
  // table of their own with 2 * 4 * 5 = 40 entries.
  EXPECT_EQ(layout.GetPopVarCount(), 3);
  EXPECT_EQ(layout.GetPopEntryCount(), 40);
  EXPECT_EQ(layout.GetAgeGroupCount(), 5);
  // These are positions in the reshaped session: Site is 0 and Race is 3.
  EXPECT_EQ(layout.GetDimensionVars(TSessionVar::kRow), (std::vector<int16_t>{0, 3}));
  // Within the rows Race turns fastest, so a row is Site * 4 + Race and there are 3 * 4 = 12 rows.
  // Age lies on no dimension and adds none.
  EXPECT_EQ(layout.GetMatrixStride(0), 4);
  EXPECT_EQ(layout.GetMatrixStride(3), 1);
  EXPECT_EQ(layout.GetRowCount(), 12);
  EXPECT_EQ(layout.GetColumnGroupCount(), 2);
  // Two sexes with six statistics each: the rate, its error, the two limits, the count and the
  // population.
  EXPECT_EQ(layout.GetColumnCount(), 12);
  EXPECT_EQ(layout.GetPageCount(), 2);

  // Site 2, Sex 1, Registry 1, Race 3, Age 4.
  int32_t page = 0;
  int32_t row = 0;
  int32_t columnGroup = 0;
  // GetIndexes gets a bare pointer and writes one group for each variable, so the vector needs
  // five places here.
  std::vector<int32_t> groups(5);
  // The entry is 239, the last of the 240, so every index must come out at its maximum. This would
  // show a stride mixed up between two variables.
  layout.GetIndexes(2 * 80 + 40 + 20 + 15 + 4, page, row, columnGroup, groups.data());
  EXPECT_EQ(groups, (std::vector<int32_t>{2, 1, 1, 3, 4}));
  EXPECT_EQ(page, 1);
  EXPECT_EQ(row, 2 * 4 + 3);
  EXPECT_EQ(columnGroup, 1);
}

TEST(IncCalcLayout, CountTablesOfTwoGigabytesAreRefused) {
  const std::string refusal = "Calculation would require over 2 gigabytes of contiguous memory!";
  // 536870911 entries of 4 bytes take 2147483644 bytes, just under 2^31. One entry more reaches
  // 2^31 and is refused.
  EXPECT_EQ(CheckArrayBytes(536870911, 4), 2147483644);
  EXPECT_EQ(RaisedMessage([] { CheckArrayBytes(536870912, 4); }), refusal);
  // 2^40 * 8 is 2^43, whose lower 32 bits are 0, so the product has to be formed and compared in
  // 64 bits.
  EXPECT_EQ(RaisedMessage([] { CheckArrayBytes(int64_t{1} << 40, 8); }), refusal);

  // 65536 x 65536 entries wrap to 0 in 32 bits: refused, never wrapped.
  TSession session = Session(statistic_codes::kFrequency);
  session.AddVariable(Variable("A", TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(2)));
  session.AddVariable(Variable("B", TSessionVar::kColumn, TSessionVar::kNotSpecial, Groups(2)));
  // The group counts are passed apart from the session, so huge tables can be tested with
  // variables of two groups.
  EXPECT_EQ(RaisedMessage([&] { TIncLayout(session, {65536, 65536}, 4); }), refusal);
  // 2^14 * 2^15 entries of 4 bytes are exactly 2^31 bytes and refused. With 32767 in place of
  // 32768 the table takes 2147418112 bytes and is accepted.
  EXPECT_EQ(RaisedMessage([&] { TIncLayout(session, {16384, 32768}, 4); }), refusal);
  EXPECT_EQ(TIncLayout(session, {16384, 32767}, 4).GetEntryCount(), 16384 * 32767);
}

TEST(IncCalcLayout, SessionsThatCannotRunAreRefused) {
  TSession crowded = Session(statistic_codes::kFrequency);
  // Each variable has a single group, so the table has one entry and it is the number of variables
  // that is refused, not the size.
  for (int32_t i = 0; i < 11; ++i) {
    crowded.AddVariable(
        Variable(("V" + std::to_string(i)).c_str(), TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(1)));
  }
  EXPECT_EQ(RaisedMessage([&] { TIncLayout(crowded, GroupCounts(crowded), 4); }),
            "11 variables on the row dimension; at most 10 are allowed");

  TSession ratios = Session(statistic_codes::kCrudeRates);
  // Ratios are asked for while standard errors and intervals stay off. The session has no
  // variables, hence the empty list of group counts.
  ratios.SetParameter(rate_parameters::kIncludeRateRatios, 1);
  EXPECT_EQ(RaisedMessage([&] { TIncLayout(ratios, {}, 4); }),
            "Rate ratios need standard errors and confidence intervals");

  TSession noRanges = Session(statistic_codes::kCrudeTrends);
  // Year is of the population type here. With no variable of type 3 in the session, the last row
  // variable serves as the trend variable, and its plain groups contain no range.
  noRanges.AddVariable(Variable("Year", TSessionVar::kRow, TSessionVar::kPopulation, Groups(3)));
  EXPECT_EQ(RaisedMessage([&] { TIncLayout(noRanges, {3}, 4); }),
            "Invalid File - \"Statistic\" in section [Flags] is not a statistic without trends: trends are computed "
            "over the groupings of ranges or lists of the trend variable (the variable of type 3 (Trend), else the "
            "last of the rows), and \"Year\" has none: \"3 (Crude Trends)\"");

  TSession percentTrends = Session(statistic_codes::kFrequency);
  // Either parameter is accepted alone, as the test of totals and trend rows shows. It is the pair
  // that is refused.
  percentTrends.SetParameter(frequency_parameters::kPercentagesDimension, 1);
  percentTrends.SetParameter(frequency_parameters::kTrendsOnFrequencies, 1);
  EXPECT_EQ(RaisedMessage([&] { TIncLayout(percentTrends, {}, 4); }),
            "Percentages cannot be combined with trends on frequencies");

  // Default Decimal Places 0 gives the rate display the rounding place 0.
  TSession places = Session(statistic_codes::kCrudeRates);
  places.SetParameter(rate_parameters::kDefaultDecimalPlaces, 0);
  QmNumberFilter rate;
  // The rate's filter is the one handed over, and the other four are null, so the message can come
  // from no other display format.
  EXPECT_EQ(RaisedMessage([&] { TIncLayout(places, {}, 4).SetupFilters(&rate, nullptr, nullptr, nullptr, nullptr); }),
            "Invalid rounding place (value=0)");
}

TEST(IncCalcLayout, StatisticColumnsAndTheirHeadings) {
  TSession session = Session(statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
  session.SetParameter(rate_parameters::kIncludeRateRatios, 1);
  session.AddVariable(
      Variable("Sex", TSessionVar::kColumn, TSessionVar::kNotSpecial, {{"Male", "1"}, {"Female", "2"}}));
  session.AddVariable(Variable("A race name longer than forty-one characters", TSessionVar::kColumn,
                               TSessionVar::kNotSpecial, {{" White ", "1"}, {"Black", "2"}, {"Other", "3"}}));
  const TIncLayout layout(session, GroupCounts(session), 4);
  std::vector<std::string> names;
  for (const TIncStatistic& statistic : layout.GetStatistics()) {
    names.push_back(statistic.name);
  }
  // The four ratio columns follow the six of a plain rate session, which makes ten statistics for
  // each column group. The "~" is part of the names.
  EXPECT_EQ(names, (std::vector<std::string>{"Rate", "SE", "Lower CI", "Upper CI", "Count", "Pop", "Rate~Ratio",
                                             "Ratio~Lower CI", "Ratio~Upper CI", "Ratio~P-Value"}));
  // Two sexes by three races give 6 column groups, and with ten statistics each 60 columns.
  // Without a row variable there is still one row.
  EXPECT_EQ(layout.GetColumnGroupCount(), 6);
  EXPECT_EQ(layout.GetColumnCount(), 60);
  EXPECT_EQ(layout.GetRowCount(), 1);

  const auto desc = layout.CreateTableDesc();
  // Level names are cut after 41 characters, which drops the last three letters here. The
  // statistic forms a level of its own, after the variables.
  EXPECT_EQ(Texts(*desc->GetColLevels()),
            (std::vector<std::string>{"Sex", "A race name longer than forty-one charact", "Statistic"}));
  // The single row has a placeholder as its level name and an empty text as its label.
  EXPECT_EQ(Texts(*desc->GetRowLevels()), (std::vector<std::string>{"No Variable"}));
  EXPECT_EQ(Texts(*desc->GetRowLabel(0)), (std::vector<std::string>{""}));
  EXPECT_EQ(desc->GetRowLabel(0)->GetFlags(), 0x30u);
  // Column group 3 is Female / White; its fifth statistic the count.
  const QmMatrixLabel& count = *desc->GetColLabel(3 * 10 + 4);
  // Column 3 * 10 + 4 is 34. Group 3 splits into 1 * 3 + 0, Female and White, and statistic 4 is
  // the count. The blanks around " White " are trimmed.
  EXPECT_EQ(Texts(count), (std::vector<std::string>{"Female", "White", "Count"}));
  // The label also keeps the position at each level: 1 for Female and, at the last level, 4 for
  // the statistic.
  EXPECT_EQ(count.GetIndex(0), 1);
  EXPECT_EQ(count.GetIndex(2), 4);
  EXPECT_EQ(count.GetFlags(), 512u + 0x30);
  // Column 9 is the last statistic of the first column group, the ratio's P-value.
  EXPECT_EQ(desc->GetColLabel(9)->GetFlags(), 0x20000u + 0x30);
  // Counts, populations, rates and ratios have their display formats.
  EXPECT_EQ(desc->GetNumFilters(), 4);
  EXPECT_EQ(desc->GetFilter(desc->GetColLabel(0)->GetFilterIndex())->GetDecimalPlaces(), 2);
  EXPECT_EQ(desc->GetFilter(desc->GetColLabel(6)->GetFilterIndex())->GetDecimalPlaces(), 4);
}

TEST(IncCalcLayout, FrequencyTotalsAndTrendRows) {
  TSession columns = Session(statistic_codes::kFrequency);
  // 2 asks for column percents, which add a total row below the two sites. The three columns are
  // the count, its percent and the cumulative percent.
  columns.SetParameter(frequency_parameters::kPercentagesDimension, 2);
  columns.AddVariable(Variable("Site", TSessionVar::kRow, TSessionVar::kNotSpecial, {{"* Lung", "1"}, {"Colon", "2"}}));
  columns.AddVariable(Variable("Registry", TSessionVar::kPage, TSessionVar::kNotSpecial, {{" Lakeside ", "1"}}));
  const TIncLayout columnPercents(columns, GroupCounts(columns), 4);
  EXPECT_EQ(columnPercents.GetRowCount(), 3);
  EXPECT_EQ(columnPercents.GetColumnCount(), 3);
  const auto desc = columnPercents.CreateTableDesc();
  // The leading "* " of the group's name is left out of the label.
  EXPECT_EQ(Texts(*desc->GetRowLabel(0)), (std::vector<std::string>{"Lung"}));
  EXPECT_EQ(Texts(*desc->GetRowLabel(2)), (std::vector<std::string>{"Total"}));
  // The total takes the index after the last group: the sites are 0 and 1.
  EXPECT_EQ(desc->GetRowLabel(2)->GetIndex(0), 2);
  EXPECT_EQ(Texts(*desc->GetColLabel(1)), (std::vector<std::string>{"Column %"}));
  EXPECT_EQ(Texts(columnPercents.GetPageLabel(0)), (std::vector<std::string>{"Lakeside"}));

  TSession rows = Session(statistic_codes::kFrequency);
  // 1 asks for row percents. The total then becomes a third column group instead of a row, and its
  // count is column 2 * 3 + 0 = 6.
  rows.SetParameter(frequency_parameters::kPercentagesDimension, 1);
  rows.AddVariable(Variable("Sex", TSessionVar::kColumn, TSessionVar::kNotSpecial, Groups(2)));
  const TIncLayout rowPercents(rows, GroupCounts(rows), 4);
  EXPECT_EQ(rowPercents.GetColumnGroupCount(), 3);
  EXPECT_EQ(Texts(*rowPercents.CreateTableDesc()->GetColLabel(6)), (std::vector<std::string>{"Total", "Count"}));

  // Frequency trends without count rows show only the range rows.
  TSession trends = Session(statistic_codes::kFrequency);
  trends.SetParameter(frequency_parameters::kTrendsOnFrequencies, 1);
  // The first two groups are the range's rows, for the percent change and the APC. The four single
  // years supply the series the trend is computed from.
  trends.AddVariable(
      Variable("Year", TSessionVar::kRow, TSessionVar::kPopulation,
               {{"90-93", "90-93"}, {"90-93 APC", "90-93"}, {"90", "90"}, {"91", "91"}, {"92", "92"}, {"93", "93"}}));
  const TIncLayout rangeRows(trends, GroupCounts(trends), 4);
  EXPECT_EQ(rangeRows.GetRowCount(), 2);
  // The kinds tell the percent change row and the APC row apart. With count rows included the
  // single years follow, and the last row has a third kind.
  EXPECT_EQ(rangeRows.GetRowKind(0), 4096u);
  EXPECT_EQ(rangeRows.GetRowKind(1), 8192u);
  trends.SetParameter(frequency_parameters::kIncludeCountRows, 1);
  const TIncLayout countRows(trends, GroupCounts(trends), 4);
  EXPECT_EQ(countRows.GetRowCount(), 6);
  EXPECT_EQ(countRows.GetRowKind(5), 64u);
  // No variable lies on the columns, so the statistic is their only level.
  EXPECT_EQ(Texts(*countRows.CreateTableDesc()->GetColLevels()), (std::vector<std::string>{"Statistic"}));
}

// Code 0 and two error codes have texts of their own. A code without one must still give a
// readable text, with its number in it.
TEST(IncCalcLayout, ResultCodeTexts) {
  QmString text;
  EXPECT_STREQ(GetIncCalcErrorText(0, text), "No errors");
  EXPECT_STREQ(GetIncCalcErrorText(55, text), "ERROR:  User cancel");
  EXPECT_STREQ(GetIncCalcErrorText(56, text), "ERROR:  Field not found");
  EXPECT_STREQ(GetIncCalcErrorText(57, text), "ERROR:  Unknown Type - # 57");
}

}  // namespace
