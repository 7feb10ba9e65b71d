// The prevalence session window: numbered apart from the other kinds, its menu of Execute and Execute Offline, its
// icon and class name, and made by the shell's session windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/prev_session_window.h"
#include "client/sessionui/windows/session_windows.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/menu.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"

namespace session_test {
namespace {

class PrevWindowTest : public PrevFixture {
 protected:
  PrevWindowTest() {
    RegisterSessionMenus();
    RegisterPrevSessionMenu();
  }
  template <class W>
  W& Window(int32_t statistic) {
    TSession session(statistic);
    session.SetParameter(prevalence_parameters::kDatabaseId, 1);
    auto& window = static_cast<W&>(Client().Adopt(std::make_unique<W>(Client(), &session, "", catalogue_)));
    window.Create();
    return window;
  }
};

TEST_F(PrevWindowTest, UntitledPrevalenceWindowsAreNumberedApartFromTheOtherKinds) {
  // The first of the process is number 1 (another test of the same process may have made one before).
  Window<TMDIRateSession>(2);
  TMDIPrevSession& first = Window<TMDIPrevSession>(12);
  const int16_t n = first.GetWindowNumber();
  EXPECT_GE(n, 1);
  EXPECT_EQ(first.GetCaption(), "Limited-Duration Prevalence Session-" + std::to_string(n));
  EXPECT_STREQ(first.GetClassName(), "TMDIPrevSession");
  Window<TMDIRateSession>(2);
  EXPECT_EQ(Window<TMDIPrevSession>(12).GetCaption(), "Limited-Duration Prevalence Session-" + std::to_string(n + 1));
  const TMenuDescr* menu = first.GetMenuDescr();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuId(), TResId("PrevSessionMenu"));
  const TMenuTemplate& popups = FindMenuTemplate("PrevSessionMenu");
  ASSERT_EQ(popups.popups.size(), 3u);
  std::vector<std::string> session;
  for (const TMenuItemTemplate& item : popups.popups[1].popup) {
    session.push_back(item.text);
  }
  EXPECT_EQ(session, (std::vector<std::string>{"&Execute", "Execute &Offline"}));
  EXPECT_EQ(first.Prev().GetPageCount(), 6);
}

TEST_F(PrevWindowTest, TheShellMakesThePrevalenceWindow) {
  TSessionWindows windows(GetShellWindows(), catalogue_);
  TSession session(statistic_codes::kCrudePrevalence);
  session.SetParameter(prevalence_parameters::kDatabaseId, 1);
  TMDIChild& window = windows.MakeSessionWindow(Client(), TSession::kPrevalence, &session, "");
  EXPECT_NE(dynamic_cast<TMDIPrevSession*>(&window), nullptr);
}

}  // namespace
}  // namespace session_test
