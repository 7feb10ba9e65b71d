// TSIREventsPage: the Events page of MP-SIR sessions. It chooses the event variable (the referent-rate file's own
// event variable or a user's variant of it) and the events the result shows, the kind of analysis, where a
// person's follow-up ends and the two early-exit rules, and it builds the session's event variable.
#pragma once

#include <cstdint>
#include <string>

#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/common/vell_page.h"
#include "engine/session/session_var.h"
#include "platform/ui/button.h"
#include "platform/ui/check_list.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class QmSet;
class TObRatebase;

// The session's event variable is the rate base's variable of that name followed by this suffix.
inline constexpr const char* kEventSuffix = " (Event Variable)";
// The rate base's variable name of an event variable's name (the name itself when it lacks the suffix).
std::string WithoutEventSuffix(const std::string& name);

class TSIREventsPage : public TVELLPage {
 public:
  static constexpr int kAnalysisGroupId = 101;
  static constexpr int kMultipleId = 102;
  static constexpr int kSingleId = 103;
  static constexpr int kExitGroupId = 104;
  static constexpr int kExitAnyId = 105;
  static constexpr int kExitDisplayId = 106;
  static constexpr int kEarlyMalignantId = 107;
  static constexpr int kEarlyCriteriaId = 108;
  static constexpr int kCriteriaLabelId = 109;
  static constexpr int kCriteriaId = 110;
  static constexpr int kEditCriteriaId = 111;
  static constexpr int kClearCriteriaId = 112;
  static constexpr int kEventsLabelId = 113;
  static constexpr int kEventsId = 114;
  static constexpr int kAllId = 115;
  static constexpr int kNoneId = 116;
  static constexpr int kVariableLabelId = 117;
  static constexpr int kVariableId = 118;
  static constexpr int kCreateId = 119;
  static constexpr int kModifyId = 120;
  static constexpr int kDeleteId = 121;
  static constexpr int kAnalysisLabelId = 122;

  TSIREventsPage();

  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
  bool LoadFromSession() override;

  // Refills the variables from the referent-rate base and rebuilds the events (also after an event variable was
  // edited, and after the Rates page changed the rate base).
  void UpdateEventVariables();

  // The page's event variable as last built.
  const TSessionVar& GetEventVariable() const noexcept { return event_; }
  TObSubset& GetExitCriteria() noexcept { return exit_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  TObRatebase* Ratebase() const;
  // The text of the chosen variable, at most 41 characters; empty with none.
  std::string ChosenVariable() const;
  // Whether the name is the referent-rate file's own event variable.
  bool IsOwnEventVariable(const std::string& name) const;
  bool IsSingleOutcomeForced() const;
  void UpdateEventControls();
  void AnalysisTypeChanged();
  void FillEventList();
  void ApplyDefaultEvents();
  void CheckEventsFromSet(QmSet& set);
  void CheckAll(bool checked);
  void ShowEventCount();
  // Always true; in store mode the variable, special string 37 and the event base variable go into the session.
  bool BuildEventVariable(bool store);
  // Restores the session's stored event variable when it still matches the rate base's format.
  void RestoreEventVariable();
  void EditExitCriteria();
  bool VerifyExitCriteria();

  void CmExitChanged() { SetModified(); }
  void CmEarlyCriteria();
  void CmClearCriteria();
  void CmVariableChanged();
  void CmEventsChanged();
  void CmAll() { CheckAll(true); }
  void CmNone() { CheckAll(false); }
  void CmCreate();
  void CmModify();
  void CmDelete();

  TObSubsetUI exit_;
  TSessionVar event_;
  TGroupBox analysisGroup_;
  TRadioButton multiple_;
  TRadioButton single_;
  TGroupBox exitGroup_;
  TRadioButton exitAny_;
  TRadioButton exitDisplay_;
  TCheckBox earlyMalignant_;
  TCheckBox earlyCriteria_;
  TButton editCriteria_;
  TButton clearCriteria_;
  TStatic eventsLabel_;
  TCheckList events_;
  TButton all_;
  TButton none_;
  TStatic variableLabel_;
  TComboBox variables_;
  TButton create_;
  TButton modify_;
  TButton delete_;
};
