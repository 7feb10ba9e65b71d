// TSrvSelectionPage: the Selection page of survival sessions. It sets the standard case selections (select-only
// conditions, exclusions by multiple primaries and by death-certificate or autopsy-only reporting, and the
// exclusions that make the cases match the expected rate table) and holds the free case-selection statement. The
// selection word mirrors the select-only and reporting boxes and keeps the bits of boxes the current database cannot
// offer, so that they come back with a database that can.
#pragma once

#include <cstdint>

#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/common/standard_selection_page.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"

class TSrvSelectionPage : public TStandardSelectionPage {
 public:
  static constexpr int kSelectionLabelId = 100;
  static constexpr int kSelectionId = 101;
  static constexpr int kEditId = 102;
  static constexpr int kClearId = 103;
  static constexpr int kMicroscopicId = 104;
  static constexpr int kActiveFollowId = 105;
  static constexpr int kMalignantId = 106;
  static constexpr int kSexId = 107;
  static constexpr int kKnownAgeId = 108;
  static constexpr int kLimitedUseId = 109;
  static constexpr int kAgeNotFoundId = 110;
  static constexpr int kInvalidYearId = 111;
  static constexpr int kOtherNotFoundId = 112;
  static constexpr int kReportingId = 113;
  static constexpr int kMultiplePrimariesId = 114;
  static constexpr int kLaterPrimariesId = 115;
  static constexpr int kAllRecordsId = 116;

  TSrvSelectionPage();

  bool LoadFromSession() override;
  // False when the case selection could not be stored.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void SetDefaults() override { UpdateControls(); }
  void ShowHelp() override;

  void UpdateControls();
  // The Statistic page chose another expected rate table.
  void UpdateRateTableExclusion();
  // Checks the case selection against the database; false when it is not valid.
  bool VerifySelection();

  TObSubset& GetCaseSelection() noexcept { return selection_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;
  // Checks and enables the select-only and reporting boxes from the word and the database.
  void ShowStandardSelections() override;

 private:
  // Turns the word's bit over.
  void ToggleBit(uint32_t bit);
  // The statistic is relative, observed or crude from expected survival / observed alone.
  bool IsRelativeKind() const;
  bool IsObserved() const;

  void CmEditSelection();
  void CmClearSelection();
  void CmMicroscopic();
  void CmActiveFollow();
  void CmReporting();

  TObSubsetUI selection_;
  TStatic selectionLabel_;
  TButton edit_;
  TButton clear_;
  TCheckBox microscopic_;
  TCheckBox activeFollow_;
  TCheckBox ageNotFound_;
  TCheckBox invalidYear_;
  TCheckBox otherNotFound_;
  TCheckBox reporting_;
  TCheckBox multiplePrimaries_;
  TRadioButton laterPrimaries_;
  TRadioButton allRecords_;
};
