#include "library/core/qm_timestamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_memory_stream.h"
#include "tests/support/day_numbers.h"
#include "tests/support/qm_test_support.h"

using qm_test::RaisedMessage;

namespace {

QmTimestamp Stamp(const char* digits) {
  QmTimestamp stamp;
  stamp.SetDigits(0, digits, static_cast<int32_t>(std::strlen(digits)));
  return stamp;
}

TEST(QmTimestamp, NewTimestampIsFirstOfJanuaryOfYearOne) {
  QmTimestamp stamp;
  EXPECT_STREQ(stamp.GetText(), "00010101000000000");
  EXPECT_EQ(stamp.GetJulianDayFromCalendarStart(), 1u);
  EXPECT_EQ(stamp.GetDayOfWeek(), 1);  // a Monday
  EXPECT_EQ(stamp.GetTimeInMilliseconds(), 0u);
}

TEST(QmTimestamp, DayNumbersAndWeekdaysMatchAnIndependentCalendar) {
  const std::vector<qm_test::DayNumber> rows = qm_test::ReadDayNumbers();
  for (const qm_test::DayNumber& row : rows) {
    const QmTimestamp stamp = Stamp(row.date.c_str());
    ASSERT_EQ(stamp.GetJulianDayFromCalendarStart(), row.number) << row.date;
    ASSERT_EQ(stamp.GetDayOfWeek(), row.weekday) << row.date;
    QmTimestamp back;
    back.SetJulianDayFromCalendarStart(row.number);
    ASSERT_EQ(std::string(back.GetText(), 8), row.date) << row.number;
  }
  EXPECT_GT(rows.size(), 4000u);
}

TEST(QmTimestamp, DayNumberRangeAndPartialDates) {
  QmTimestamp stamp;
  EXPECT_EQ(RaisedMessage([&] { stamp.SetJulianDayFromCalendarStart(0); }),
            "Day number 0 is out of range [1, 3652059]");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetJulianDayFromCalendarStart(3652060); }),
            "Day number 3652060 is out of range [1, 3652059]");
  EXPECT_STREQ(stamp.GetText(), "00010101000000000");
  // Partial dates and year 0 are valid values without a day number.
  for (const char* partial : {"19990600", "19990015", "00000301"}) {
    EXPECT_EQ(RaisedMessage([&] { Stamp(partial).GetJulianDayFromCalendarStart(); }),
              std::string(partial) + " has no day number: year, month and day must be at least 1");
  }
  EXPECT_EQ(Stamp("00000101").GetDayOfWeek(), 6);  // 366 days before a Monday
  EXPECT_EQ(Stamp("00001231").GetDayOfWeek(), 0);
  EXPECT_EQ(RaisedMessage([] { Stamp("19990600").GetDayOfWeek(); }),
            "19990600 has no day of the week: month and day must be at least 1");
  // 29 February is a valid day in any year; in a common year it counts as 1 March.
  EXPECT_EQ(Stamp("20010229").GetJulianDayFromCalendarStart(), Stamp("20010301").GetJulianDayFromCalendarStart());
}

TEST(QmTimestamp, SettersCheckTheirRangesAndKeepTheValueOnFailure) {
  QmTimestamp stamp = Stamp("20010215123000000");
  const std::string before = stamp.GetText();
  EXPECT_EQ(RaisedMessage([&] { stamp.SetYear(10000); }), "10000 is too large; 9999 is the maximum year");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetMonth(13); }), "13 is not a valid month");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDay(30); }), "30 is not a valid day in month 2");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetHour(24); }), "24 is not a valid hour");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetMinute(60); }), "60 is not a valid minute");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetSecond(60); }), "60 is not a valid second");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetMilliseconds(1000); }), "1000 is not a valid millisecond");
  // Values above 32767 are printed as they were given, not as negative 16-bit numbers.
  EXPECT_EQ(RaisedMessage([&] { stamp.SetYear(40000); }), "40000 is too large; 9999 is the maximum year");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetMilliseconds(65535); }), "65535 is not a valid millisecond");
  EXPECT_EQ(stamp.GetText(), before);

  try {
    stamp.SetMonth(13);
  } catch (const QmException& e) {
    EXPECT_STREQ(e.GetClassName(), "QmTimestamp");
    EXPECT_STREQ(e.GetCallpath(), "SetMonth() of QmTimestamp");
    EXPECT_EQ(e.GetLevel(), 0);
  }

  stamp.SetDay(29);  // February accepts 29 in every year
  EXPECT_STREQ(stamp.GetText(), "20010229123000000");
  stamp.SetYear(2003);  // ... and a year change makes it 28 in a common year
  EXPECT_STREQ(stamp.GetText(), "20030228123000000");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDay(30); }), "30 is not a valid day in month 2");
}

TEST(QmTimestamp, MonthChangeCutsTheDayAndALeapSecondFitsAtTheLastMinute) {
  QmTimestamp stamp = Stamp("20000331");
  stamp.SetMonth(4);
  EXPECT_STREQ(stamp.GetText(), "20000430000000000");
  stamp.SetMonth(0);  // a partial date keeps its day
  EXPECT_STREQ(stamp.GetText(), "20000030000000000");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDay(32); }), "32 is not a valid day in month 0");

  stamp.SetHour(23);
  stamp.SetMinute(59);
  stamp.SetSecond(60);
  EXPECT_EQ(stamp.GetSecond(), 60);
}

TEST(QmTimestamp, TimeInMilliseconds) {
  QmTimestamp stamp;
  stamp.SetTimeInMilliseconds(86399999);
  EXPECT_STREQ(stamp.GetText(), "00010101235959999");
  EXPECT_EQ(stamp.GetTimeInMilliseconds(), 86399999u);
  stamp.SetTimeInMilliseconds(45296789);
  EXPECT_STREQ(stamp.GetText(), "00010101123456789");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetTimeInMilliseconds(86400000); }), "24 is not a valid hour");
  EXPECT_STREQ(stamp.GetText(), "00010101123456789");
}

TEST(QmTimestamp, CarriesCrossDaysMonthsAndYears) {
  struct Case {
    const char* start;
    void (QmTimestamp::*add)(int32_t);
    int32_t count;
    const char* expected;
  };
  const Case cases[] = {
      {"19991231235959999", &QmTimestamp::AddMilliseconds, 1, "20000101000000000"},
      {"20000301000000000", &QmTimestamp::AddMilliseconds, -1, "20000229235959999"},
      {"19000301000000000", &QmTimestamp::AddMilliseconds, -1, "19000228235959999"},
      {"20000101000000000", &QmTimestamp::AddMilliseconds, -86400001, "19991230235959999"},
      {"20000101000000000", &QmTimestamp::AddSeconds, 3661, "20000101010101000"},
      {"20000101000000000", &QmTimestamp::AddMinutes, -1, "19991231235900000"},
      {"20001231120000000", &QmTimestamp::AddHours, 12, "20010101000000000"},
      {"20000101000000000", &QmTimestamp::AddHours, 24 * 366, "20010101000000000"},
      {"20000228120000000", &QmTimestamp::AddHours, 36, "20000301000000000"},
      {"20000131000000000", &QmTimestamp::AddMonths, 1, "20000229000000000"},
      {"20010131000000000", &QmTimestamp::AddMonths, 1, "20010228000000000"},
      {"20000331000000000", &QmTimestamp::AddMonths, -1, "20000229000000000"},
      {"20010331000000000", &QmTimestamp::AddMonths, -1, "20010228000000000"},
      {"20000115000000000", &QmTimestamp::AddMonths, -1, "19991215000000000"},
      {"20000115000000000", &QmTimestamp::AddMonths, -13, "19981215000000000"},
      {"20000115000000000", &QmTimestamp::AddMonths, -12, "19990115000000000"},
      {"20000229000000000", &QmTimestamp::AddMonths, 12, "20010228000000000"},
      {"20000531000000000", &QmTimestamp::AddMonths, 25, "20020630000000000"},
      {"20000229000000000", &QmTimestamp::AddYears, 4, "20040229000000000"},
      {"20000229000000000", &QmTimestamp::AddYears, -100, "19000228000000000"},
  };
  for (const Case& c : cases) {
    QmTimestamp stamp = Stamp(c.start);
    (stamp.*c.add)(c.count);
    EXPECT_STREQ(stamp.GetText(), c.expected) << c.start << " + " << c.count;
  }
}

TEST(QmTimestamp, ArithmeticOutsideTheCalendarRaises) {
  QmTimestamp stamp;
  EXPECT_EQ(RaisedMessage([&] { stamp.AddYears(-1); }), "Dates only support years from 0 to 9999. 0 is too large.");
  EXPECT_EQ(RaisedMessage([&] { stamp.AddMonths(-1); }), "Dates only support years from 0 to 9999. 0 is too large.");
  EXPECT_STREQ(stamp.GetText(), "00010101000000000");
  QmTimestamp last = Stamp("99991231230000000");
  EXPECT_EQ(RaisedMessage([&] { last.AddYears(1); }), "Dates only support years from 0 to 9999. 10000 is too large.");
  EXPECT_EQ(RaisedMessage([&] { last.AddHours(1); }), "Day number 3652060 is out of range [1, 3652059]");
  EXPECT_EQ(RaisedMessage([&] { stamp.AddMilliseconds(-1); }), "Day number 0 is out of range [1, 3652059]");
  // The largest counts carry without overflow.
  QmTimestamp middle = Stamp("50000101000000000");
  middle.AddMilliseconds(INT32_MAX);
  EXPECT_STREQ(middle.GetText(), "50000125203123647");
  EXPECT_EQ(RaisedMessage([&] { middle.AddHours(INT32_MIN); }).rfind("Day number -", 0), 0u);
  QmTimestamp minutes = Stamp("50000125203123647");
  minutes.AddMinutes(INT32_MIN);
  EXPECT_STREQ(minutes.GetText(), "09170102182323647");  // Python's datetime minus timedelta(minutes=2**31)
}

TEST(QmTimestamp, SetDigitsChecksItsText) {
  QmTimestamp stamp;
  stamp.SetDigits(QmTimestamp::kDateOffset, "20240229", QmTimestamp::kDateLength);
  stamp.SetDigits(QmTimestamp::kTimeOffset, "235959999", QmTimestamp::kTimeLength);
  EXPECT_STREQ(stamp.GetText(), "20240229235959999");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDigits(0, "2024-1-1", 8); }), "\"2024-1-1\" is not a text of 8 digits");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDigits(0, "20241301", 8); }), "13 is not a valid month");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDigits(0, "20240431", 8); }), "31 is not a valid day in month 4");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDigits(8, "246000000", 9); }), "24 is not a valid hour");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDigits(10, "12345678", 8); }),
            "8 digits from offset 10 do not fit a timestamp of 17 digits");
  EXPECT_EQ(RaisedMessage([&] { stamp.SetDigits(0, nullptr, 8); }), "null pointer: pDigits");
  EXPECT_STREQ(stamp.GetText(), "20240229235959999");
}

TEST(QmTimestamp, OrderFollowsTheDigits) {
  EXPECT_LT(Stamp("19991231235959999"), Stamp("20000101000000000"));
  EXPECT_EQ(Stamp("20000101"), Stamp("20000101000000000"));
  EXPECT_NE(Stamp("20000101"), Stamp("20000101000000001"));
}

// A stream holds a timestamp as its unsigned day number and then its unsigned milliseconds since midnight.
TEST(QmTimestamp, StreamFormIsDayNumberAndMilliseconds) {
  const QmTimestamp original = Stamp("20240229134501250");
  QmMemoryStream stream;
  stream.WriteUnsignedLong(original.GetJulianDayFromCalendarStart());
  stream.WriteUnsignedLong(original.GetTimeInMilliseconds());
  QmResizableChunk bytes;
  stream.RetrieveBufferData(bytes);
  ASSERT_EQ(bytes.GetSize(), 8);
  // 738945 is date(2024, 2, 29).toordinal(); 49501250 ms is 13:45:01.250.
  const unsigned char expected[8] = {0x81, 0x46, 0x0B, 0x00, 0x42, 0x54, 0xF3, 0x02};
  EXPECT_EQ(std::memcmp(bytes.GetData(), expected, 8), 0);

  QmTimestamp back;
  back.SetJulianDayFromCalendarStart(stream.ReadUnsignedLong());
  back.SetTimeInMilliseconds(stream.ReadUnsignedLong());
  EXPECT_EQ(back, original);
}

TEST(QmTime, NowIsUtcWithMilliseconds) {
  QmTime time;
  // The same clock as Now: time() may read a coarser clock that lags it across a second's boundary.
  const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  time.Now(false);
  const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm low{};
  std::tm high{};
  gmtime_r(&before, &low);
  gmtime_r(&after, &high);
  const QmTimestamp& now = time.GetTimestamp();
  char lowText[32];
  char highText[32];
  std::strftime(lowText, sizeof lowText, "%Y%m%d%H%M%S", &low);
  std::strftime(highText, sizeof highText, "%Y%m%d%H%M%S", &high);
  const std::string seconds(now.GetText(), 14);
  EXPECT_GE(seconds, lowText);
  EXPECT_LE(seconds, highText);

  time.Now(true);
  EXPECT_EQ(time.GetTimestamp().GetMilliseconds(), 0);
}

TEST(QmDate, ClonesAreIndependentCopies) {
  QmDate date(Stamp("20240229"));
  const std::unique_ptr<QmDate> copy = date.Clone();
  date.GetTimestamp().SetDay(1);
  EXPECT_STREQ(copy->GetTimestamp().GetText(), "20240229000000000");
  QmTime time(Stamp("00010101123456789"));
  EXPECT_STREQ(time.Clone()->GetTimestamp().GetText(), "00010101123456789");
}

}  // namespace
