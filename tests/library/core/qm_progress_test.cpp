/*
 * Checks how progress calls travel from a sub-progress to the interface it borrows from its
 * parent. RecordingProgress stands in for a real display: it logs the calls it receives and
 * refuses bounds that would cross, so the tests can compare both the calls and their order. On
 * construction a QmSubProgress claims a subrange of the parent and acquires an interface, then
 * forwards to that interface, and it releases the interface on destruction. The remaining tests
 * cover the stateless null progress and the length limit on formatted messages.
 */
#include "library/core/qm_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/qm_exception.h"

namespace {

// A range-keeping progress that logs its setters, refuses a minimum that is not below its maximum (and the
// reverse), and hands out a separate child as its sub-progress interface.
class RecordingProgress : public QmNullProgress {
 public:
  int32_t GetMinimum() override { return minimum_; }
  int32_t GetMaximum() override { return maximum_; }
  int32_t GetSubrangeMinimum() override { return subMinimum_; }
  int32_t GetSubrangeMaximum() override { return subMaximum_; }
  int32_t GetPosition() override { return position_; }
  bool ShouldContinue() override { return !canceled; }

  // Each setter checks against the opposite bound as it stands at that moment, so order matters.
  // From 0..100, setting the minimum to 200 first is refused; setting the maximum to 300 first
  // makes it valid.
  void SetMinimum(int32_t value) override { Set(minimum_, value, value < maximum_, "min"); }
  void SetMaximum(int32_t value) override { Set(maximum_, value, value > minimum_, "max"); }
  void SetSubrangeMinimum(int32_t value) override { Set(subMinimum_, value, value < subMaximum_, "submin"); }
  void SetSubrangeMaximum(int32_t value) override { Set(subMaximum_, value, value > subMinimum_, "submax"); }
  // Positions are logged and stored without a range check.
  void SetPosition(int32_t value) override {
    position_ = value;
    log.push_back("pos " + std::to_string(value));
  }
  void SetMessage(const char* text) override { log.push_back(std::string("message ") + text); }
  void SetMessage(const char* text, int16_t line) override {
    log.push_back(std::string("message ") + text + " line " + std::to_string(line));
  }
  void SetDetail(const char* text) override { log.push_back(std::string("detail ") + text); }
  void ExtraFlag(bool flag) override { log.push_back(flag ? "flag on" : "flag off"); }

  // Without a child the object lends itself out.
  QmProgressInterface& AcquireSubProgressInterface() override {
    log.push_back("acquire");
    return child ? *child : *this;
  }
  // Compares addresses, so the log shows whether exactly the interface that was lent came back.
  void ReleaseSubProgressInterface(QmProgressInterface& released) override {
    log.push_back(&released == child ? "release child" : "release other");
  }

  // Sets the starting bounds directly, without a log entry or an order check, so a test's log
  // holds only the calls under test.
  void Place(int32_t minimum, int32_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  void PlaceSubrange(int32_t minimum, int32_t maximum) {
    subMinimum_ = minimum;
    subMaximum_ = maximum;
  }

  std::vector<std::string> log;
  RecordingProgress* child = nullptr;
  bool canceled = false;
  // Stays true once a bound has been refused, so one check at the end covers a whole sequence of
  // calls.
  bool refused = false;
  bool refuseThrows = false;

 private:
  // Logs before it checks, so a refused call still appears in the log. A refused value leaves the
  // field as it was and, if refuseThrows is set, raises.
  void Set(int32_t& field, int32_t value, bool allowed, const char* name) {
    log.push_back(std::string(name) + " " + std::to_string(value));
    if (!allowed) {
      refused = true;
      if (refuseThrows) {
        // The second argument is the class name and is not consumed by the format; name and value
        // fill %s and %d, as in "submin 50 refused".
        QmException::ThrowFormatted("%s %d refused", "RecordingProgress", name, value);
      }
      return;
    }
    field = value;
  }

  int32_t minimum_ = 0;
  int32_t maximum_ = 100;
  int32_t subMinimum_ = 0;
  int32_t subMaximum_ = 100;
  int32_t position_ = 0;
};

using Log = std::vector<std::string>;

TEST(QmProgressInterface, SetRangeOrdersTheBoundsSoNeitherIsRefused) {
  struct Case {
    int32_t fromMinimum, fromMaximum, minimum, maximum;
    Log range, subrange;
  };
  // A range that moves up needs its maximum set first, and one that moves down its minimum. The
  // third case lies inside the old range, where either order would work and the minimum goes
  // first.
  const Case cases[] = {
      {0, 100, 200, 300, {"max 300", "min 200"}, {"submax 300", "submin 200"}},
      {200, 300, 0, 50, {"min 0", "max 50"}, {"submin 0", "submax 50"}},
      {0, 100, 50, 60, {"min 50", "max 60"}, {"submin 50", "submax 60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimum);
    RecordingProgress progress;
    progress.Place(c.fromMinimum, c.fromMaximum);
    progress.SetRange(c.minimum, c.maximum);
    EXPECT_EQ(progress.log, c.range);
    EXPECT_EQ(progress.GetMinimum(), c.minimum);
    EXPECT_EQ(progress.GetMaximum(), c.maximum);

    // Drops the entries of the main range, so the subrange calls are compared on their own.
    progress.log.clear();
    progress.PlaceSubrange(c.fromMinimum, c.fromMaximum);
    progress.SetSubrange(c.minimum, c.maximum);
    EXPECT_EQ(progress.log, c.subrange);
    EXPECT_EQ(progress.GetSubrangeMinimum(), c.minimum);
    EXPECT_EQ(progress.GetSubrangeMaximum(), c.maximum);
    EXPECT_FALSE(progress.refused);
  }
}

TEST(QmNullProgress, AnswersWithoutState) {
  QmNullProgress progress;
  // The null progress ignores these values and keeps answering with the fixed range 0 to 1 at
  // position 0.
  progress.SetRange(10, 20);
  progress.SetPosition(15);
  EXPECT_EQ(progress.GetMinimum(), 0);
  EXPECT_EQ(progress.GetMaximum(), 1);
  EXPECT_EQ(progress.GetPosition(), 0);
  EXPECT_EQ(progress.GetSubrangeMinimum(), 0);
  EXPECT_EQ(progress.GetSubrangeMaximum(), 1);
  EXPECT_EQ(progress.GetStep(), 1);
  EXPECT_EQ(progress.GetPercent(), 0);
  EXPECT_EQ(progress.ExtraQueryA(), 0);
  EXPECT_EQ(progress.ExtraQueryB(), 0);
  EXPECT_TRUE(progress.ShouldContinue());
  EXPECT_FALSE(progress.IsCanceled());
  EXPECT_TRUE(progress.SetPercentComplete(50));
  EXPECT_EQ(&progress.GetInterface(), &progress);
  EXPECT_EQ(&static_cast<const QmNullProgress&>(progress).GetInterface(), &progress);
  EXPECT_EQ(&progress.AcquireSubProgressInterface(), &progress);
}

TEST(QmSubProgress, OverTheDefaultProgressForwardsToItItself) {
  // The answers expected here, maximum 1 and position 0, are the same as those of a
  // QmNullProgress.
  QmSubProgress sub(QmDefaultProgress, 10, 20);
  // The sub-progress presents itself as the interface and not the one it forwards to.
  EXPECT_EQ(&sub.GetInterface(), &sub);
  EXPECT_TRUE(sub.ShouldContinue());
  EXPECT_EQ(sub.GetMaximum(), 1);
  EXPECT_EQ(sub.GetPosition(), 0);
  sub.SetRange(0, 500);
  sub.StepIt();
  sub.OperationSucceeded();
}

TEST(QmSubProgress, ClaimsTheSubrangeForwardsAndReleases) {
  RecordingProgress parent;
  RecordingProgress child;
  parent.child = &child;
  {
    // Lives in an inner scope so that its destructor runs before the last checks. The subrange is
    // set before the interface is acquired.
    QmSubProgress sub(parent, 40, 60);
    EXPECT_EQ(parent.log, (Log{"submin 40", "submax 60", "acquire"}));

    // Everything the sub-progress is told reaches the acquired interface unchanged.
    sub.SetRange(0, 1000);
    sub.SetPosition(250);
    sub.SetMessage("Copying files...");
    sub.SetMessage("Sorting", 2);
    sub.SetDetail("a.cbf");
    sub.ExtraFlag(true);
    EXPECT_EQ(child.log, (Log{"min 0", "max 1000", "pos 250", "message Copying files...", "message Sorting line 2",
                              "detail a.cbf", "flag on"}));
    EXPECT_EQ(sub.GetMaximum(), 1000);
    EXPECT_EQ(sub.GetPosition(), 250);
    // Cancelling is seen through the borrowed interface: the child's flag alone makes the
    // sub-progress answer false.
    child.canceled = true;
    EXPECT_FALSE(sub.ShouldContinue());
  }
  EXPECT_EQ(parent.log.back(), "release child");
  // Two bounds, the acquire and the release. None of the forwarded calls reached the parent.
  EXPECT_EQ(parent.log.size(), 4u);
}

TEST(QmSubProgress, FailureInTheParentCarriesTheConstructorTrail) {
  RecordingProgress parent;
  parent.refuseThrows = true;
  // From 0..10 the maximum 50 is accepted, but the minimum 50 is then not below it and raises.
  parent.PlaceSubrange(0, 10);
  try {
    // The subrange cannot be set in either order: the maximum is not above the minimum.
    QmSubProgress sub(parent, 50, 50);
    FAIL() << "no exception";
  } catch (const QmException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), "submin 50 refused");
    EXPECT_STREQ(e.GetCallpath(), "constructor(QmProgressInterface &, int, int) of QmSubProgress");
  }
  // There is no "acquire" entry: the exception ends the constructor before an interface is
  // borrowed, so there is nothing to release either.
  EXPECT_EQ(parent.log, (Log{"submax 50", "submin 50"}));
}

TEST(QmProgressMessages, TextsAreCutToTheLimit) {
  struct Case {
    int32_t maxLength;
    size_t expectedLength;
  };
  const std::string longText(2000, 'x');
  // A limit above 1023 acts as 1023, and a negative one acts as 0.
  const Case cases[] = {{5, 5}, {5000, 1023}, {1023, 1023}, {0, 0}, {-3, 0}, {3000, 1023}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLength);
    RecordingProgress progress;
    QmSetProgressMessage(progress, c.maxLength, "%s", longText.c_str());
    // The formatted text has 13 characters, so only the small limits cut it; a limit of 5 leaves
    // "12 ou".
    QmSetProgressDetail(progress, c.maxLength, "%hd out of %hd", static_cast<short>(12), static_cast<short>(340));
    ASSERT_EQ(progress.log.size(), 2u);
    EXPECT_EQ(progress.log[0], "message " + longText.substr(0, c.expectedLength));
    EXPECT_EQ(progress.log[1], "detail " + std::string("12 out of 340").substr(0, c.expectedLength));
  }
}

}  // namespace
