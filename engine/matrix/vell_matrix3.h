// VellMatrix3: the result of every session except a case listing, a paged matrix of VellMatrix2 pages. Beyond the
// paged matrix it keeps heading sets that many pages share, a block of short page names for the page selector, the
// grid font (the platform's 60-byte logical-font record, kept as opaque bytes), a file time stamp that tells when
// another process changed the file, and a temporary file that it deletes with itself. It is written three ways:
//  - a rate or frequency calculation writes an empty matrix of all pages (CreateEmptyMatrix), opens the file again
//    (OpenForCalc), fills cells while pages move between memory and file, and closes it (CloseForCalc);
//  - a survival, prevalence or MP-SIR calculation lends one page object per page number and fills each page just
//    before it is written (CalculateSurvivalStats, CalculatePrevStats, CalculateMPSirStats);
//  - a result window saves the matrix into a matrix file after the file's own header (WriteFile).
//
// Stream form (positions are absolute in the file that holds it): "VellMatrix3" and its zero (12 bytes), version
// 101 (16-bit), the font (60 bytes), the trailer offset (32-bit), the page-name block (page count n and bytes used u,
// 32-bit each, then n x 128 reserved bytes holding u bytes of zero-terminated names in page order), the QmMatrix3
// stream, and at the trailer offset the number of shared sets (32-bit) and each set's QmTableDesc stream (the empty
// entry 0 included).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/matrix/qm_matrix3.h"
#include "engine/matrix/vell_matrix2.h"

class QmIO;
class VellPageCalculation;

class VellMatrix3 : public QmMatrix3 {
 public:
  static constexpr int16_t kStreamVersion = 101;
  static constexpr int32_t kFontSize = 60;
  static constexpr int32_t kPageNameSize = 128;
  // The page kinds of a page's descriptor flags, in the order that FindPageWithFlag ranks them.
  static constexpr uint16_t kPageKinds[] = {0x40, 0x80, 0x100, 0x200, 0x400};

  explicit VellMatrix3(const char* title = nullptr);
  ~VellMatrix3() override;

  void FreePagedMemory() override;
  std::unique_ptr<QmMatrix2> NewPage() const override;
  std::unique_ptr<QmMatrix2> NewPage(const QmMatrix2& page) const override;
  // A page with 12-byte cells that belongs to this matrix's shared sets.
  std::unique_ptr<VellMatrix2> NewPage(int32_t rows, int32_t cols) const;
  // Through the open stream when there is one (its position is kept), else from the file by name.
  std::unique_ptr<QmMatrix2> ReadPage(int32_t index) override;
  void WritePage(QmMatrix2& page, QmIOInterface& stream, int32_t index) override;
  VellMatrix2* GetPage(int32_t index) override;

  void SetTempFile(const char* fileName) { tempFile_ = fileName != nullptr ? fileName : ""; }
  // Deletes the temporary file, if one is set, and forgets its name.
  void DeleteTempFile();

  // Appends a copy of descriptor and returns its index (the first set added is 1).
  int16_t AddSharedLabel(const QmTableDesc& descriptor);
  // Set i; an index outside the sets raises QmArrayBoundException.
  QmTableDesc* GetSharedLabel(int16_t i) const;
  int32_t GetNumSharedLabels() const noexcept { return static_cast<int32_t>(sharedLabels_.size()); }

  // A damaged stream raises: every count and offset is checked against the others and against the file.
  void Read(QmIOInterface& stream) override;
  void Write(QmIOInterface& stream, QmProgressInterface* progress, int32_t step) override;

  // Writes pageCount pages, each prototype with page name i, into fileName (created when missing); the matrix holds
  // no pages afterwards. prototype is the caller's, made by NewPage(rows, cols).
  void CreateEmptyMatrix(const char* fileName, int32_t pageCount, VellMatrix2& prototype,
                         const std::vector<const QmMatrixLabel*>& pageNames, QmProgressInterface* progress);
  // Opens an existing file for reading and writing and reads the matrix from its start; modified pages dropped from
  // memory are written back in place until CloseForCalc, which writes the rest back and rewrites the directory.
  void OpenForCalc(const char* fileName);
  void CloseForCalc();
  // Opens the matrix's file for reading around work that reads many pages; false when a stream is already open.
  // A file changed by another process raises "Matrix file has been modified by another person or process.".
  bool OpenForRead();
  void CloseForRead() noexcept;
  // Pages lent by calculation page by page, each filled just before it is written to stream.
  void CalculateSurvivalStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                              QmProgressInterface* progress);
  void CalculatePrevStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                          QmProgressInterface* progress);
  void CalculateMPSirStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                           QmProgressInterface* progress);
  // Saves the matrix into fileName whole: a new file beside it gets what writePrefix puts first (the file's own
  // header), then the matrix stream, and replaces fileName; pages not in memory come from the matrix's current file
  // meanwhile. Afterwards the matrix reads fileName; after a failure the old file and the matrix are as they were.
  void WriteFile(const char* fileName, const std::function<void(QmIOInterface&)>& writePrefix,
                 QmProgressInterface* progress, int32_t step);

  // Hands receiver the page names from the page-name block, in page order.
  void GetPageLabels(const std::function<void(const char*)>& receiver, QmProgressInterface* progress);
  // Whether page 0's name label has a text (loads page 0).
  bool HasPageNames();
  // The first page whose descriptor flags share a bit with bits, or -1; remembers where runs of one page kind start
  // so that later searches read few pages.
  int32_t FindPageWithFlag(uint16_t bits);

  const uint8_t* GetFont() const noexcept { return font_.data(); }
  // Copies 60 bytes; a null record leaves the font.
  void SetFont(const uint8_t* record) noexcept;
  bool IsReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
  // Whether the file's time stamp differs from the one kept; a changed file also makes the matrix read-only.
  bool HasFileChanged();
  // The given text, or the file's time stamp now.
  void SetFileTimeStamp(const char* text = nullptr);

 private:
  void CalculateStats(VellPageCalculation& calculation, QmIOInterface& stream, int32_t pageCount,
                      QmProgressInterface* progress);
  // Writes a modified page back at its own offset, refusing a form that has outgrown its place.
  void WriteBack(QmMatrix2& page, int32_t index);
  // For each written page, the bytes up to the next page or the directory.
  void MeasurePageRoom();
  void AppendPageName(const QmMatrixLabel& name);

  std::string tempFile_;
  const std::vector<const QmMatrixLabel*>* pageNames_ = nullptr;
  std::unique_ptr<QmIO> stream_;
  bool streamForCalc_ = false;
  VellPageCalculation* calculation_ = nullptr;
  VellSharedLabels sharedLabels_;
  int32_t trailerOffset_ = 0;
  std::optional<std::vector<char>> pageNameBuffer_;
  int32_t pageNamesUsed_ = 0;
  int32_t pageNameBlock_ = 0;
  std::array<uint8_t, kFontSize> font_{};
  bool readOnly_ = false;
  std::optional<std::vector<int32_t>> runStarts_;
  std::string fileTimeStamp_;
  // The offsets of the written pages and the directory, in file order, while the matrix is open for calculation.
  std::vector<int32_t> pageBoundaries_;
};

// Whether the row's cell in column heading 0 holds -1 (bit 0x80) or 0 (any other bit): the rows that FlagEmptyRows
// hides on a page of that kind.
bool IsEmptyRow(const VellMatrix2& page, int32_t row, uint16_t bit);
// Sets bit 0x2 on exactly the row headings whose cell in column heading 0 holds -1 (bit 0x80) or 0 (any other bit),
// clearing it on the others; nothing happens unless the page's descriptor flags include bit.
void FlagEmptyRows(VellMatrix2& page, uint16_t bit);
// The page name shown for a name label: its texts (trimmed when there are several) joined by "/", long texts
// shortened with "..." so that the name is at most 127 characters.
std::string PageLabelText(const QmMatrixLabel& label);
