// "Matrix Properties" ("MatrixInfoBox"): describes a result matrix or a case-listing table file and the session that
// produced it: database, statistic, cell, row or page count, run and file times, file name, folder and size, and
// an information text of the table's variables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/shell/resize_dialog.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/font.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class QmFile;
class TSession;
class VellMatrix3;

class TMtxInfoDialog : public TResizeDialog {
 public:
  static constexpr int kDatabaseId = 505;
  static constexpr int kStatisticId = 506;
  static constexpr int kFileNameId = 507;
  static constexpr int kDirectoryId = 508;
  static constexpr int kCreatedId = 509;
  static constexpr int kModifiedId = 510;
  static constexpr int kCreatedLabelId = 511;
  static constexpr int kSizeId = 512;
  static constexpr int kCountLabelId = 513;
  static constexpr int kCountId = 514;
  static constexpr int kRunTimeId = 515;
  static constexpr int kInformationId = 516;
  static constexpr int kHelpId = IDHELP;

  // The least size, in pixels before the screen scale.
  static constexpr int kMinimumWidth = 432;
  static constexpr int kMinimumHeight = 399;

  // A result matrix; session and matrix may be null; fileName empty for a matrix never saved.
  TMtxInfoDialog(TWindow* parent, VellMatrix3* matrix, TSession* session, const std::string& fileName);
  // A case-listing table file.
  TMtxInfoDialog(TWindow* parent, QmFile* caseFile, TSession* session, const std::string& fileName);
  ~TMtxInfoDialog() override;
  TMtxInfoDialog(const TMtxInfoDialog&) = delete;
  TMtxInfoDialog& operator=(const TMtxInfoDialog&) = delete;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  TMtxInfoDialog(TWindow* parent, VellMatrix3* matrix, QmFile* caseFile, TSession* session,
                 const std::string& fileName);
  void CmHelp();
  void Fill();
  void FillFile();
  void FillCount();
  std::string MatrixInformation() const;
  std::string CaseFileInformation() const;
  void SetControlText(int id, const std::string& text);

  // The statics 505 to 515, by id - 505.
  std::vector<std::unique_ptr<TStatic>> statics_;
  TEdit information_;
  TButton close_;
  TButton help_;
  VellMatrix3* matrix_ = nullptr;
  QmFile* caseFile_ = nullptr;
  TSession* session_ = nullptr;
  std::string fileName_;
  TFont font_;
};
