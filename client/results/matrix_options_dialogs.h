// "Matrix Options": the five options dialogs of the result windows, one per kind (rate and frequency, survival,
// MP-SIR, MP-SIR frequencies, prevalence). Each edits the matrix title, the statistic display table of its window
// (one check box per slot, id first + slot) and the display and row bits of the matrix flag word, and reports what
// changed; the window applies the choices afterwards. Cancel leaves the title, the flags and the table as they were.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/win_values.h"

class TSession;
class VellMatrix3;

class TMatrixOptionsDialog : public TDialog {
 public:
  static constexpr int kTitleId = 100;
  static constexpr int kZeroRowsId = 112;
  static constexpr int kDisplayTitlesId = 113;
  static constexpr int kDisplayFootnotesId = 114;
  static constexpr int kDisplayFlagsId = 115;
  static constexpr int kHelpId = IDHELP;
  // The flag-word bits of the display boxes (set when the box is unchecked).
  static constexpr uint16_t kTitlesHidden = 0x400;
  static constexpr uint16_t kFootnotesHidden = 0x800;
  static constexpr uint16_t kFlagsHidden = 0x1000;
  static constexpr uint16_t kZeroRowsHidden = 0x100;
  // The longest matrix title.
  static constexpr size_t kMaxTitle = 255;

  bool IsChanged() const { return changed_; }
  bool IsStatisticsChanged() const { return statisticsChanged_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // table: the window's display table; its slot i has the check box firstId + i when the template has one.
  TMatrixOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session, std::span<int32_t> table,
                       int firstId, const std::string& templateName, const char* helpTopic);

  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

  // What a kind adds to the set-up, after the common steps.
  virtual void SetupKind() {}
  // Whether Display Footnotes depends on Display Flags from the set-up on (else only once 115 is clicked).
  virtual bool FootnotesFollowFlagsAtSetup() const { return true; }
  // Check boxes that another one enables: (master, dependent).
  virtual std::vector<std::pair<int, int>> Dependencies() const { return {}; }
  // Row boxes and the flag bit each sets when checked.
  virtual std::vector<std::pair<int, uint16_t>> RowBoxes() const { return {}; }
  // The refusal of OK (without "ALERT:\n\n"), or empty.
  virtual std::string Refusal() const { return {}; }
  // A statistic box was clicked (after the changes are marked).
  virtual void StatisticClicked() {}
  // A row box was clicked: the dialog is changed.
  virtual void RowClicked(int id);
  // A display box (113-115) or the title changed: the dialog is changed.
  virtual void DisplayChanged();

  bool HasBox(int id) const { return boxes_.count(id) != 0; }
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  void EnableBox(int id, bool enable);
  void SetBoxText(int id, const std::string& text);
  // Whether the slot's statistic is in the matrix (its entry is not 0).
  bool IsPresent(size_t slot) const { return slot < table_.size() && table_[slot] != 0; }
  // Whether any box of the slots first..last (inclusive) is checked, or any of those slots is present.
  bool AnyChecked(size_t first, size_t last) const;
  bool AnyPresent(size_t first, size_t last) const;
  int StatisticId(size_t slot) const { return firstId_ + static_cast<int>(slot); }

  VellMatrix3& matrix_;
  const TSession& session_;
  std::span<int32_t> table_;
  bool changed_ = false;
  bool statisticsChanged_ = false;

 private:
  void CmHelp();
  void CmBox(uint32_t id);
  void EnTitleChange();
  // Display Titles follows the title edit and the page names.
  void UpdateDisplayTitles(bool atSetup);
  // The dependent box takes the master's state and is enabled only while the master is checked.
  void FollowMaster(int master, int dependent);

  int firstId_;
  const char* helpTopic_;
  TEdit title_;
  std::map<int, std::unique_ptr<TCheckBox>> boxes_;
  bool setupDone_ = false;
  bool titleModified_ = false;
  bool pageNames_ = false;
};

class TIncidenceOptionsDialog : public TMatrixOptionsDialog {
 public:
  static constexpr int kFirstId = 102;
  static constexpr int kRateRowsId = 116;
  static constexpr int kPcRowsId = 117;
  static constexpr int kApcRowsId = 118;

  // statisticsChanged: the caller's byte, cleared here and set when the statistics were changed.
  TIncidenceOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session, std::span<int32_t> table,
                          bool* statisticsChanged, const std::string& templateName);

 protected:
  void SetupKind() override;
  std::vector<std::pair<int, int>> Dependencies() const override { return {{104, 103}}; }
  std::vector<std::pair<int, uint16_t>> RowBoxes() const override;
  std::string Refusal() const override;
  void DisplayChanged() override;
  void CmOk() override;

 private:
  bool* statisticsChangedOut_;
};

class TSurvivalOptionsDialog : public TMatrixOptionsDialog {
 public:
  static constexpr int kFirstId = 120;

  TSurvivalOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session, std::span<int32_t> table,
                         const std::string& templateName = "MatrixSurvOptionsBox");
  bool IsZeroRowsChanged() const { return zeroRowsChanged_; }

 protected:
  void SetupKind() override;
  std::vector<std::pair<int, uint16_t>> RowBoxes() const override { return {{kZeroRowsId, kZeroRowsHidden}}; }
  std::string Refusal() const override;
  void StatisticClicked() override { UpdateErrorControls(); }
  void RowClicked(int id) override;

 private:
  // The standard errors and intervals of the detailed and the summary statistics follow their statistics.
  void UpdateErrorControls();

  bool zeroRowsChanged_ = false;
};

class TSIROptionsDialog : public TMatrixOptionsDialog {
 public:
  static constexpr int kFirstId = 160;

  TSIROptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session, std::span<int32_t> table,
                    const std::string& templateName = "MatrixSIROptionsBox");

 protected:
  bool FootnotesFollowFlagsAtSetup() const override { return false; }
  std::string Refusal() const override;
};

class TSIRFreqOptionsDialog : public TMatrixOptionsDialog {
 public:
  static constexpr int kFirstId = 172;

  TSIRFreqOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session, std::span<int32_t> table,
                        const std::string& templateName = "MatrixSIRFreqOptionsBox");

 protected:
  void SetupKind() override;
  bool FootnotesFollowFlagsAtSetup() const override { return false; }
  std::vector<std::pair<int, uint16_t>> RowBoxes() const override { return {{kZeroRowsId, kZeroRowsHidden}}; }
  std::string Refusal() const override;
};

class TPrevOptionsDialog : public TMatrixOptionsDialog {
 public:
  static constexpr int kFirstId = 138;

  TPrevOptionsDialog(TWindow* parent, VellMatrix3& matrix, const TSession& session, std::span<int32_t> table,
                     const std::string& templateName = "MatrixPrevOptionsBox");

 protected:
  std::vector<std::pair<int, int>> Dependencies() const override { return {{146, 145}, {148, 147}}; }
  std::string Refusal() const override;
};
