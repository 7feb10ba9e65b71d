// Dependent groups drawn alike in every window: the Statistic page of the first new frequency session of the program,
// of a second one and of the frequency sample (Frequencies chosen: the trend groups disabled), and of a new survival
// session and the relative survival sample (Relative Survival chosen). Each page's controls are enabled as its own
// rules say, the same in every window, and every group box shows its caption.
#include <gtest/gtest.h>

#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "client/sessionui/common/mdi_session.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/shell_ids.h"
#include "tests/apps/orbalux/program_scenario.h"

namespace scenario {
namespace {

// The Statistic page's tab in the frequency and survival dialogs.
constexpr int kStatisticTab = 1;
// The fewest pixels of text colour that make a caption seen.
constexpr int kLeastCaptionPixels = 10;

// Each shown control of the page by id, enabled or not.
std::map<int, bool> EnabledControls(TWindow& page) {
  std::map<int, bool> enabled;
  page.ForEach([&enabled](TWindow& control) {
    if (control.GetId() > 0 && control.IsWindowVisible()) {
      enabled[control.GetId()] = control.IsWindowEnabled();
    }
  });
  return enabled;
}

class DependentGroupsTest : public ProgramScenario {
 protected:
  // The Statistic page of the window, drawn: the state of its controls; each group box whose caption does not show
  // fails the test.
  TScenarioTask LookAt(TMDISession& window, std::map<int, bool>& state) {
    Activate(window);
    ClickTab(window, kStatisticTab);
    co_await Settled();
    TWindow& page = *window.Dialog().GetPage(kStatisticTab);
    state = EnabledControls(page);
    const QImage drawn = page.GetWidget()->grab().toImage();
    const QColor background = page.GetWidget()->palette().color(page.GetWidget()->backgroundRole());
    for (const QGroupBox* group : page.GetWidget()->findChildren<QGroupBox*>()) {
      if (!group->isVisible() || group->title().isEmpty()) {
        continue;
      }
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = group->title();
      const QRect label = group->style()
                              ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)
                              .translated(group->mapTo(page.GetWidget(), QPoint(0, 0)));
      int inked = 0;
      for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
          inked += drawn.rect().contains(x, y) && drawn.pixelColor(x, y) != background ? 1 : 0;
        }
      }
      EXPECT_GE(inked, kLeastCaptionPixels)
          << Describe(&window) << ": the caption \"" << group->title().toStdString() << "\" does not show";
    }
    co_await Shot(window.GetCaption() + " Statistic page");
  }

  // New sessions of the command, then the sample: the same state in each.
  void ExpectAlike(uint32_t newCommand, const std::string& sample) {
    EXPECT_EQ(RunProgram({Sample(sample)},
                         [&]() -> TScenarioTask {
                           co_await Until("the sample", [this] { return Children().size() == 1; });
                           std::vector<std::map<int, bool>> states(3);
                           for (size_t n = 0; n < 2; ++n) {
                             Command(newCommand);
                             co_await Until("a new session", [&] { return Children().size() == n + 2; });
                             co_await LookAt(dynamic_cast<TMDISession&>(*Children().back()), states[n]);
                           }
                           co_await LookAt(dynamic_cast<TMDISession&>(*Children().front()), states[2]);
                           EXPECT_EQ(states[0], states[1]) << "the first and the second new session differ";
                           EXPECT_EQ(states[0], states[2]) << "a new session and " << sample << " differ";
                           Command(CM_EXIT);
                         }),
              0);
  }
};

TEST_F(DependentGroupsTest, TheFrequencyStatisticPageIsAlikeInEveryWindow) {
  ExpectAlike(CM_NEWFREQ, "frequency.vf");
}

TEST_F(DependentGroupsTest, TheSurvivalStatisticPageIsAlikeInEveryWindow) {
  ExpectAlike(CM_NEWSURV, "survival-relative.vs");
}

}  // namespace
}  // namespace scenario
