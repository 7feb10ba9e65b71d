#include "library/formats/qm_number_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "library/core/qm_memory_stream.h"
#include "library/core/qm_missing_value.h"
#include "library/io/qm_ini_section.h"
#include "tests/library/formats/filter_test_support.h"
#include "tests/support/qm_test_support.h"

using qm_test::RaisedMessage;

namespace {

using Value = std::variant<double, int32_t, int16_t>;
using Configure = std::function<void(QmNumberFilter&)>;

std::string Show(const QmNumberFilter& filter, Value value, int32_t len = 64) {
  std::vector<char> buffer(static_cast<size_t>(len), '#');
  std::visit([&](auto raw) { filter.FilterValue(buffer.data(), len, raw); }, value);
  return buffer.data();
}

// Settings without a setter (sign placement, suppress zero, rounding off) come in through the ini form: the
// filter is written to a section, the keys are changed (null removes a key, "" leaves it with an empty value) and
// the filter reads the section back.
Configure Keys(std::vector<std::pair<const char*, const char*>> keys) {
  return [keys](QmNumberFilter& filter) {
    QmIniSection section("Field1");
    filter.Write(section, QmDefaultProgress);
    for (const auto& [key, text] : keys) {
      section.SetString(key, text != nullptr ? text : "");
      if (text != nullptr && text[0] == '\0') {
        section.AddLine(key, "");
      }
    }
    filter.Read(section, QmDefaultProgress);
  };
}

Configure Decimals(int16_t decimals, int16_t place) {
  return [=](QmNumberFilter& filter) {
    filter.SetDecimalPlaces(decimals);
    filter.SetRoundingVars(place);
  };
}

Configure Both(Configure first, Configure second) {
  return [=](QmNumberFilter& filter) {
    first(filter);
    second(filter);
  };
}

TEST(QmNumberFilter, FormatsATableOfValues) {
  const Configure none = [](QmNumberFilter&) {};
  const Configure leadingZero = [](QmNumberFilter& filter) { filter.SetLeadingZero(true); };
  const Configure separators = [](QmNumberFilter& filter) { filter.SetThousandSeparator(true); };
  struct Case {
    const char* name;
    Configure setup;
    Value value;
    const char* expected;
  };
  const Case cases[] = {
      // Defaults: 2 decimals, rounding place 1 rounds to units before the decimals are cut.
      {"default", none, 12.3456, "12.00"},
      {"default rounds half up", none, 12.5, "13.00"},
      {"default below one", none, 0.4, ".00"},
      {"default negative", none, -2.6, "-3.00"},
      {"two decimals", Decimals(2, -2), 12.345, "12.35"},
      {"half", Decimals(2, -2), 0.5, ".50"},
      {"half with leading zero", Both(Decimals(2, -2), leadingZero), 0.5, "0.50"},
      {"rounding off cuts", Keys({{"Rounding Place", nullptr}}), 12.349, "12.34"},
      {"negative zero has no sign", Decimals(2, -2), -0.004, ".00"},
      {"negative zero with leading zero", Both(Decimals(2, -2), leadingZero), -0.004, "0.00"},
      {"parenthesis", Both(Decimals(0, 1), Keys({{"Negative Sign Placement", "Parenthesis"}})), -3.0, "(3)"},
      {"sign after", Both(Decimals(1, -1), Keys({{"Negative Sign Placement", "After"}})), -3.25, "3.3-"},
      {"long zero", Decimals(0, 1), int32_t{0}, "0"},
      {"long zero with decimals", none, int32_t{0}, ".00"},
      {"long zero with leading zero", leadingZero, int32_t{0}, "0.00"},
      {"double zero", none, 0.0, ".00"},
      {"short", Decimals(0, 1), int16_t{-1234}, "-1234"},
      {"long", Both(Decimals(1, -1), separators), int32_t{-2147483647}, "-2,147,483,647.0"},
      {"suppressed zero keeps the prefix", Keys({{"Suppress Zero", "true"}, {"Prefix", "$"}}), 0.0, "$"},
      {"suppression spares non-zero", Keys({{"Suppress Zero", "true"}, {"Prefix", "$"}}), 2.0, "$2.00"},
      {"prefix and suffix", Both(Decimals(1, -1), Keys({{"Prefix", "<"}, {"Suffix", " %"}})), -7.25, "<-7.3 %"},
      // Rounding at each kind of place.
      {"carry over nines", Decimals(2, -1), 99.96, "100.00"},
      {"tens", Decimals(0, 2), 7.5, "10"},
      {"hundreds of a small value", Decimals(0, 3), 7.5, "0"},
      {"hundreds at the first digit", Decimals(0, 3), 40.0, "0"},
      {"hundreds rounding up", Decimals(0, 3), 70.0, "100"},
      {"units carry a digit", Decimals(0, 1), 999.5, "1000"},
      {"long to units", Decimals(0, 1), int32_t{7}, "7"},
      {"long to tens", Decimals(0, 2), int32_t{15}, "20"},
      {"negative long to tens", Decimals(0, 2), int32_t{-15}, "-20"},
      {"tenths", Decimals(1, -1), 0.05, ".1"},
      {"ninth decimal", Decimals(9, -9), 0.1234567895, ".123456790"},
      {"ten decimals of the conversion", Decimals(9, -9), 1e-11, ".000000000"},
      // Thousands separators count only digits.
      {"separator", Both(Decimals(0, 1), separators), 1234.0, "1,234"},
      {"no separator below four digits", Both(Decimals(0, 1), separators), 123.0, "123"},
      {"two separators", Both(Decimals(0, 1), separators), -1234567.0, "-1,234,567"},
      {"separator with decimals", Both(Decimals(2, -2), separators), 12345.678, "12,345.68"},
      // Fixed width: fill characters fill up to the digit positions, the sign goes outside them.
      {"fixed width overflow",
       [](QmNumberFilter& f) {
         f.SetDecimalPlaces(0);
         f.SetFixWidthVars(true, 5, 1, ' ');
       },
       1234567.0, "*****"},
      {"fixed width overflow has no sign",
       [](QmNumberFilter& f) {
         f.SetDecimalPlaces(0);
         f.SetFixWidthVars(true, 5, 1, ' ');
       },
       -1234567.0, "*****"},
      {"fixed width with separators",
       [](QmNumberFilter& f) {
         f.SetDecimalPlaces(2);
         f.SetRoundingVars(-2);
         f.SetThousandSeparator(true);
         f.SetFixWidthVars(true, 10, 1, ' ');
       },
       1234567.891, "1,234,567.89 "},
      {"fill left",
       [](QmNumberFilter& f) {
         Decimals(1, -1)(f);
         f.SetFixWidthVars(true, 6, 2, '0');
       },
       -12.5, "-00012.5"},
      {"fill right in parentheses",
       Both(
           [](QmNumberFilter& f) {
             Decimals(1, -1)(f);
             f.SetFixWidthVars(true, 6, 1, ' ');
           },
           Keys({{"Negative Sign Placement", "Parenthesis"}})),
       -12.5, "(12.5   )"},
      {"smallest denormal", Decimals(2, -2), std::numeric_limits<double>::denorm_min(), ".00"},
  };
  for (const Case& c : cases) {
    QmNumberFilter filter;
    c.setup(filter);
    EXPECT_EQ(Show(filter, c.value), c.expected) << c.name;
  }
}

// A whole number shows alike as a double and as a 32-bit integer, whatever the decimals, rounding place, separators,
// leading zero and fixed width.
TEST(QmNumberFilter, AWholeNumberShowsAlikeAsADoubleAndAsAnInteger) {
  const int32_t values[] = {0, 1, -1, 7, 49, 50, -999, 1000, 123456, -7654321, 2147483647, -2147483647};
  for (int16_t decimals : {0, 2, 9}) {
    for (int16_t place : {-9, -1, 1, 2, 5}) {
      for (const bool separators : {false, true}) {
        QmNumberFilter filter;
        filter.SetDecimalPlaces(decimals);
        filter.SetRoundingVars(place);
        filter.SetThousandSeparator(separators);
        filter.SetLeadingZero(separators);
        filter.SetFixWidthVars(separators, 12, QmNumberFilter::kFillLeft, '0');
        filter.SetPrefixVars("<");
        filter.SetSuffixVars("%");
        for (const int32_t value : values) {
          char asDouble[64];
          char asInteger[64];
          filter.FilterValue(asDouble, sizeof asDouble, static_cast<double>(value));
          filter.FilterValue(asInteger, sizeof asInteger, value);
          EXPECT_STREQ(asDouble, asInteger) << value << " decimals " << decimals << " place " << place;
        }
      }
    }
  }
  // The 32-bit missing value is a plain number as a double.
  QmNumberFilter filter;
  filter.SetDecimalPlaces(0);
  filter.SetThousandSeparator(true);
  char text[32];
  EXPECT_STREQ(filter.FilterValue(text, sizeof text, -2147483648.0), "-2,147,483,648");
}

TEST(QmNumberFilter, MissingValuesShowTheMissingString) {
  QmNumberFilter filter;
  EXPECT_EQ(Show(filter, kMissingValue), "");
  filter.SetMissingString("Missing");
  EXPECT_EQ(Show(filter, kMissingValue), "Missing");
  EXPECT_EQ(Show(filter, kMissingLong), "Missing");
  EXPECT_EQ(Show(filter, kMissingShort), "Missing");
  EXPECT_EQ(Show(filter, kMissingValue, 4), "Mis");
  filter.SetFixWidthVars(true, 12, 2, '*');
  filter.SetPrefixVars("$");
  EXPECT_EQ(Show(filter, kMissingValue), "Missing") << "no prefix, fill or sign";
  EXPECT_EQ(Show(filter, std::nextafter(kMissingValue, 0.0)), "$************") << "only -1e30 itself is missing";
}

TEST(QmNumberFilter, ATextThatDoesNotFitGivesTheOverflowMarkCutToTheBuffer) {
  QmNumberFilter filter;
  EXPECT_EQ(Show(filter, 12.0, 6), "12.00");
  EXPECT_EQ(Show(filter, 123.0, 6), "*****") << "a result of exactly len characters does not fit";
  EXPECT_EQ(Show(filter, 123456789012.0, 15), "**********");
  filter.SetFixWidthVars(true, 32, 1, ' ');
  EXPECT_EQ(Show(filter, 123456789012.0, 8), "*******");
  EXPECT_EQ(Show(filter, 1.0, 1), "");
  char buffer[4] = "abc";
  EXPECT_EQ(RaisedMessage([&] { filter.FilterValue(buffer, 0, 1.0); }), "Buffer length (value=0) must be at least 1");
  EXPECT_EQ(RaisedMessage([&] { filter.FilterValue(nullptr, 4, 1.0); }), "null pointer: pOut");

  QmNumberFilter plain;
  plain.SetDecimalPlaces(0);
  const std::string huge = Show(plain, std::numeric_limits<double>::max(), 400);
  EXPECT_EQ(huge.size(), 309u);
  EXPECT_EQ(huge.substr(0, 17), "17976931348623157");
  EXPECT_EQ(Show(plain, std::numeric_limits<double>::max(), 300), "**********");

  plain.SetPrefixVars(std::string(5000, 'p').c_str());
  EXPECT_EQ(Show(plain, 5.0, 5002), std::string(5000, 'p') + "5");
  EXPECT_EQ(Show(plain, 5.0, 5001), "**********");

  QmNumberFilter zeroFill;
  Keys({{"Fix Width", "true"},
        {"Fix Width Length", "8"},
        {"Fill Side", "Left"},
        {"Fill Char", ""},
        {"Rounding Place", "1"},
        {"Number Of Decimal Places", "2"}})(zeroFill);
  EXPECT_EQ(zeroFill.GetFillChar(), '\0');
  EXPECT_EQ(Show(zeroFill, 1.0), "1.00");
}

TEST(QmNumberFilter, RefusesValuesThatAreNotNumbers) {
  const QmNumberFilter filter;
  char buffer[32];
  EXPECT_EQ(RaisedMessage([&] { filter.FilterValue(buffer, 32, std::nan("")); }),
            "Cannot show a value that is not a finite number");
  EXPECT_EQ(RaisedMessage([&] { filter.FilterValue(buffer, 32, -HUGE_VAL); }),
            "Cannot show a value that is not a finite number");
}

TEST(QmNumberFilter, UnfiltersOnlyPlainDecimalNumbers) {
  const QmNumberFilter filter;
  struct Case {
    const char* text;
    double value;
  };
  const Case good[] = {{"", -1e30}, {"12.5", 12.5}, {"  -3e2", -300.0}, {"+.5", 0.5},           {"1.5E+3", 1500},
                       {"7.", 7.0}, {"\t0", 0.0},   {"1e-999", 0.0},    {"-0.000001e-400", 0.0}};
  for (const Case& c : good) {
    EXPECT_EQ(filter.UnfilterValue(c.text), c.value) << c.text;
  }
  const char* invalid[] = {"1,234", "1 ", "abc", "nan", "inf", "0x10", ".", "-", "1e", "1e+", "(3)", "$5", "--1"};
  for (const char* text : invalid) {
    EXPECT_EQ(RaisedMessage([&] { filter.UnfilterValue(text); }), "Invalid number") << text;
  }
  EXPECT_EQ(RaisedMessage([&] { filter.UnfilterValue("1e999"); }), "Number is larger then a double");
  EXPECT_EQ(RaisedMessage([&] { filter.UnfilterValue("-0.00000001e320"); }), "Number is larger then a double");
  EXPECT_EQ(filter.UnfilterValue(("0." + std::string(400, '0') + "1e50").c_str()), 0.0) << "too small, not too large";
  EXPECT_EQ(RaisedMessage([&] { filter.UnfilterValue(nullptr); }), "Null pointer to the number");
}

TEST(QmNumberFilter, SettersCheckTheirArguments) {
  QmNumberFilter filter;
  EXPECT_EQ(RaisedMessage([&] { filter.SetFixWidthVars(false, 0, 1, ' '); }), "Fix width length out of the range");
  EXPECT_EQ(RaisedMessage([&] { filter.SetFixWidthVars(true, 33, 1, ' '); }), "Fix width length out of the range");
  EXPECT_EQ(RaisedMessage([&] { filter.SetFixWidthVars(true, 5, 3, ' '); }), "Invalid fill side");
  EXPECT_EQ(RaisedMessage([&] { filter.SetDecimalPlaces(10); }), "Decimal place specification out of the range");
  EXPECT_EQ(RaisedMessage([&] { filter.SetDecimalPlaces(-1); }), "Decimal place specification out of the range");
  EXPECT_EQ(RaisedMessage([&] { filter.SetRoundingVars(0); }), "Invalid rounding place (value=0)");
  EXPECT_EQ(RaisedMessage([&] { filter.SetRoundingVars(-10); }), "Invalid rounding place (value=-10)");
  EXPECT_FALSE(filter.GetFixWidth());
  EXPECT_EQ(filter.GetFixWidthLength(), 10);
  EXPECT_EQ(filter.GetDecimalPlaces(), 2);
  EXPECT_EQ(filter.GetRoundingPlace(), 1);

  // Width, side and fill are stored only with fixed width on.
  filter.SetFixWidthVars(false, 5, 2, '0');
  EXPECT_EQ(filter.GetFixWidthLength(), 10);
  EXPECT_EQ(filter.GetFillChar(), ' ');
  filter.SetFixWidthVars(true, 5, 2, '0');
  EXPECT_EQ(filter.GetFixWidthLength(), 5);
  EXPECT_EQ(filter.GetFillSide(), 2);
  EXPECT_EQ(filter.GetFillChar(), '0');
}

TEST(QmNumberFilter, CopiesKeepEverySetting) {
  QmNumberFilter source;
  Keys({{"Negative Sign Placement", "After"},
        {"Fix Width", "false"},
        {"Fix Width Length", "0"},
        {"Suppress Zero", "true"},
        {"Rounding Place", nullptr}})(source);
  source.SetPrefixVars("p");
  source.SetSuffixVars("s");
  source.SetMissingString("m");
  const QmNumberFilter copy(source);
  const std::unique_ptr<QmFilter> clone = source.Clone();
  for (const QmNumberFilter* filter : {&copy, dynamic_cast<const QmNumberFilter*>(clone.get())}) {
    EXPECT_EQ(filter->GetFixWidthLength(), 0);
    EXPECT_EQ(filter->GetNegSignPlacement(), 2);
    EXPECT_TRUE(filter->GetSuppressZero());
    EXPECT_EQ(filter->GetRoundingPlace(), 0);
    EXPECT_STREQ(filter->GetPrefix(), "p");
    EXPECT_STREQ(filter->GetSuffix(), "s");
    EXPECT_STREQ(filter->GetMissingString(), "m");
    EXPECT_EQ(Show(*filter, -1.5), Show(source, -1.5));
  }
  QmNumberFilter assigned;
  assigned.CopyFilter(source);
  EXPECT_EQ(assigned.GetNegSignPlacement(), 2);
  EXPECT_STREQ(clone->GetClassnameCString(), "QmNumberFilter");
  EXPECT_EQ(clone->GetFilterType(), 3);
}

TEST(QmNumberFilter, StreamForm) {
  QmNumberFilter filter;
  filter.SetMissingString("NA");
  filter.SetDecimalPlaces(3);
  filter.SetFixWidthVars(true, 12, 2, '_');
  filter.SetRoundingVars(-3);
  filter.SetLeadingZero(true);
  filter.SetPrefixVars("<");
  QmMemoryStream stream;
  RecordingProgress progress;
  filter.Write(stream, progress);
  EXPECT_EQ(progress.calls, (std::vector<std::string>{"reset", "position 1", "succeeded"}));
  const std::vector<unsigned char> expected = {4,    0,    0, 0, 0x90, 0x01,     // header
                                               3,    0,    0, 0, 'N',  'A',  0,  // missing string
                                               3,    0,                          // decimal places
                                               1,    0,    0, 0,                 // sign placement
                                               1,                                // fix width
                                               12,   0,                          // fix width length
                                               '_',                              // fill character
                                               2,    0,    0, 0,                 // fill side
                                               0xFD, 0xFF,                       // rounding place -3
                                               0,    1,    0,  // suppress zero, leading zero, thousand separator
                                               2,    0,    0, 0, '<',  0,  // prefix
                                               1,    0,    0, 0, 0};       // suffix
  EXPECT_EQ(HeldBytes(stream), expected);
  QmNumberFilter back;
  back.Read(stream, QmDefaultProgress);
  EXPECT_EQ(Show(back, -1234.5678), Show(filter, -1234.5678));
  EXPECT_EQ(Show(back, -1234.5678), "<-_____1234.568");

  // A stored rounding place of 0 reads back as 1.
  std::vector<unsigned char> unrounded = expected;
  unrounded[27] = 0;
  unrounded[28] = 0;
  QmMemoryStream zero;
  WriteBytes(zero, unrounded);
  back.Read(zero, QmDefaultProgress);
  EXPECT_EQ(back.GetRoundingPlace(), 1);

  QmMemoryStream wrongVersion;
  WriteBytes(wrongVersion, {4, 0, 0, 0, 0x91, 0x01});
  EXPECT_EQ(RaisedMessage([&] { back.Read(wrongVersion, QmDefaultProgress); }), "Invalid qmfilter header information");
  QmMemoryStream truncated;
  WriteBytes(truncated, std::vector<unsigned char>(expected.begin(), expected.begin() + 20));
  EXPECT_NE(RaisedMessage([&] { back.Read(truncated, QmDefaultProgress); }), "(nothing raised)");
}

TEST(QmNumberFilter, IniForm) {
  QmNumberFilter filter;
  filter.SetDecimalPlaces(1);
  filter.SetFixWidthVars(true, 7, 2, '0');
  filter.SetThousandSeparator(true);
  filter.SetSuffixVars(" cases");
  QmIniSection section("Field1");
  filter.Write(section, QmDefaultProgress);
  EXPECT_STREQ(section.GetString("Number Of Decimal Places", ""), "1");
  EXPECT_STREQ(section.GetString("Negative Sign Placement", ""), "Before");
  EXPECT_STREQ(section.GetString("Fill Char", ""), "0");
  EXPECT_STREQ(section.GetString("Fill Side", ""), "Left");
  EXPECT_STREQ(section.GetString("Rounding Place", ""), "1");
  EXPECT_EQ(section.FindKey("Missing String"), -1) << "an empty text leaves no line";
  EXPECT_EQ(section.FindKey("Prefix"), -1);
  QmNumberFilter back;
  back.Read(section, QmDefaultProgress);
  EXPECT_EQ(Show(back, -12345.67), "-012,346.0 cases");
  EXPECT_EQ(Show(back, -12345.67), Show(filter, -12345.67));

  // Absent keys: no decimals and no rounding.
  QmIniSection empty("Field2");
  back.Read(empty, QmDefaultProgress);
  EXPECT_EQ(back.GetDecimalPlaces(), 0);
  EXPECT_EQ(back.GetRoundingPlace(), 0);
  EXPECT_EQ(back.GetFixWidthLength(), 0);
  EXPECT_EQ(back.GetFillChar(), ' ');
  EXPECT_EQ(Show(back, 12.9), "12");
  EXPECT_EQ(RaisedMessage([&] { back.Write(static_cast<QmIniSection*>(nullptr)); }), "null pointer: pIniSection");
}

}  // namespace
