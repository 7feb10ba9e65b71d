// What the tabbed-dialog tests share: dialog and page templates, and pages and dialogs that note every hook the
// strip calls, their strips measuring with the test metrics.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/common/property_dialog.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"
#include "tests/client/sessionui/common/test_metrics.h"

namespace property_test {

// Dialogs "PropBox" (Help, OK and Cancel along the bottom), "PropRightBox" (OK and Cancel on the right),
// "PropPlainBox" (no OK button); pages "PageOne" (a label, two edits, a button), "PageTwo" (a check box, an edit),
// "PageLabels" (a label only), "PageCombo" (an editable combo box, an edit).
void RegisterTemplates();

using TLog = std::vector<std::string>;

class TTestPage : public TPropertyPageImp {
 public:
  TTestPage(const std::string& templateName, std::string name, TLog& log)
      : TPropertyPageImp(templateName), name_(std::move(name)), log_(log) {}

  bool refuseDeactivate = false;
  bool refuseOk = false;
  bool refuseApply = false;
  // Runs while the page is asked whether it may be left (a question to the user, say).
  std::function<void()> whileAsked;

  void Activated() override { Note("Activated"); }
  void TabRightClick(uint32_t, const TPoint&) override { Note("TabRightClick"); }
  bool CanDeactivate() override {
    Note("CanDeactivate");
    if (whileAsked) {
      whileAsked();
    }
    return !refuseDeactivate;
  }
  void DeactivateRefused() override { Note("DeactivateRefused"); }
  bool CanOk() override {
    Note(IsWindow() ? "CanOk" : "CanOk without window");
    return !refuseOk;
  }
  void ShowInvalid() override {
    Note("ShowInvalid");
    TPropertyPageImp::ShowInvalid();
  }
  bool Apply() override {
    Note("Apply");
    return !refuseApply;
  }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  void Note(const std::string& what) { log_.push_back(name_ + " " + what); }
  void CmFive() { Note("command 500"); }
  void CmZoom() { Note("Zoom"); }

  std::string name_;
  TLog& log_;
};

class TTestDialog : public TPropertyDialog {
 public:
  TTestDialog(const std::string& templateName, uint32_t style, TLog& log)
      : TPropertyDialog(nullptr, templateName, style), log_(log) {
    GetTab()->SetMetrics(TestMetrics());
  }

  TTestPage& Add(const std::string& caption, const std::string& pageTemplate, bool enabled = true) {
    auto page = std::make_unique<TTestPage>(pageTemplate, caption, log_);
    return static_cast<TTestPage&>(AddPage(caption, std::move(page), enabled));
  }
  TTestPage& Page(int index) const { return static_cast<TTestPage&>(*GetPage(index)); }

  bool refuseChange = false;

  bool CanChangePage(int index) override {
    log_.push_back("dialog CanChangePage " + std::to_string(index));
    return !refuseChange;
  }
  void PageChanged(int index) override { log_.push_back("dialog PageChanged " + std::to_string(index)); }

  using TPropertyDialog::EvSize;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 private:
  void CmFive() { log_.push_back("dialog command 500"); }
  void CmSix() { log_.push_back("dialog command 600"); }
  void CmHelp() { log_.push_back("dialog Help"); }

  TLog& log_;
};

// Registers the templates, keeps an application object (the strip lets it process waiting messages) and a log.
class PropertyTest : public ::testing::Test {
 protected:
  PropertyTest() { RegisterTemplates(); }

  TApplication app{"Orbalux"};
  TLog log;
};

}  // namespace property_test
