// QmIniFile: an ini document, an ordered list of sections bound to a file that it keeps open between operations. A
// UTF-8 byte-order mark before the file's first line is not part of the text; the lines are those of
// QmIniSection::ReadTextLine.
// Sections are read lazily (only their names at first, their lines on first use) or all at once; every scan of the
// file holds a whole-file READ lock. Write replaces the file whole and atomically (a failure leaves the old file),
// under a whole-file WRITE lock. The document also has a compact stream form: tag 19, version 520, then the
// sections with their lines (comments are not part of it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "library/core/qm_vector.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"

class QmIniFile {
 public:
  static constexpr int32_t kBinaryTag = 19;
  static constexpr int16_t kBinaryVersion = 520;
  // The open mode of every ini document the program reads: reading, with others free to read and write it.
  static constexpr int32_t kOpenMode = QM_IO_READ | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE;

  // A document bound to no file, without sections.
  QmIniFile();
  // SetName(fileName, createIfMissing, openMode), then the section names (and with loadAllSections every body).
  QmIniFile(const char* fileName, bool loadAllSections, bool createIfMissing, int32_t openMode);
  // The stream form; then, with a file name, binds the file (creating it when missing) without reading it.
  QmIniFile(QmInputStreamInterface& stream, const char* fileName, int32_t openMode);
  QmIniFile(const QmIniFile&) = delete;
  QmIniFile& operator=(const QmIniFile&) = delete;
  virtual ~QmIniFile() = default;

  // Binds the document to a file, given by any path; when no file of that name exists one that differs only in
  // letter case is taken, else an empty one is created (create) or the call raises "\"%s\" does not exist.".
  void SetName(const char* fileName, bool create, int32_t openMode);
  // The full path, or null for a document bound to no file.
  const char* GetFileName() const noexcept { return fileName_ ? fileName_->c_str() : nullptr; }
  int32_t GetNumSections() const noexcept { return static_cast<int32_t>(sections_.size()); }
  // The first section from start on whose name equals name (with or without brackets) ignoring ASCII case, or with
  // prefix whose name begins with it; -1 when there is none.
  int32_t GetSectionIndex(const char* name, int32_t start, bool prefix) const;
  // The name, without loading the section.
  const char* GetSectionName(int32_t index) const;
  // The section, loaded first when it is not yet.
  QmIniSection* GetSection(int32_t index);
  // The first section of that name, loaded; a name not present is added as an empty section. Null or an empty
  // name gives null.
  QmIniSection* GetSection(const char* name);
  // Takes the section; a name already present raises "Section already exists.".
  QmIniSection& AddSection(std::unique_ptr<QmIniSection> section);
  QmIniSection& AddSection(const QmIniSection& section);
  QmIniSection& AddSection(const char* name);
  void DeleteSection(const char* name);

  // Reads the body of the first header in the file with exactly the section's name.
  void LoadSection(QmIniSection& section);
  // Reads the section headers from the file (and with loadAll their bodies).
  void LoadSectionNames(bool loadAll);
  // Pairs the file's headers with the sections in order and reads the bodies of those not yet loaded.
  void LoadUnLoadedSections();
  // From the file's position, moves to the next header line; false at the end of the file.
  bool SeekToNextSection();

  // A line of the file that the document holds in no section: its number (from 1) and its text, deblanked.
  struct OutsideLine {
    int64_t number = 0;
    std::string text;
  };
  // The file's first line that belongs to no section, blank lines and comments aside: one before the first header, or
  // one from a line that begins with "[" but is no header up to the next header. Write leaves such lines out.
  std::optional<OutsideLine> FindLineOutsideSections();

  // Replaces the document by the stream form; the document is then bound to no file. Returns the section count.
  int32_t ReadBinary(QmInputStreamInterface& stream);
  void WriteBinary(QmOutputStreamInterface& stream);
  // Replaces the file by the document's text form (with loadAll every section is loaded first), then opens the
  // new file with openMode.
  void Write(bool loadAll, int32_t openMode);

 private:
  // Takes the whole-file READ lock on the file that the name leads to now, opening it again when it was replaced.
  void LockFile();
  void UnlockFile() noexcept;
  // Moves to the file's first line, past a UTF-8 byte-order mark.
  void SeekToFirstLine();
  // Reads the file's section headers from the start under the READ lock, calling visit with each (deblanked; the
  // file stands at the section's first line) until visit returns false or the headers run out.
  void VisitSectionHeaders(const std::function<bool(const QmString& header)>& visit);

  QmIO file_;
  int32_t openMode_ = 0;
  std::optional<std::string> fileName_;
  QmPointerVector<QmIniSection> sections_;
};
