/*
 * Keeps an ordered list of ini sections in memory and moves it between one file on disk and a
 * binary stream. The loaders run through one scan, which locks the file, finds a header, hands it
 * to a callback and goes on from wherever the callback stopped reading. They share file_ and its
 * position, so a callback must not start a second scan. A file must be bound before a load or
 * Write. Edits change sections_ alone; they reach the disk when Write builds a whole new file,
 * puts it in the old one's place and opens it again.
 */
#include "library/io/qm_ini_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "library/core/qm_ascii_case.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_file_replacement.h"

namespace {

constexpr const char* kClass = "QmIniFile";

// A deblanked line that begins with "[" and ends with "]".
bool IsHeader(const QmString& text) {
  return text.BeginsWith("[") && text.EndsWithChar(']');
}

}  // namespace

QmIniFile::QmIniFile() = default;

QmIniFile::QmIniFile(const char* fileName, bool loadAllSections, bool createIfMissing, int32_t openMode) try {
  // The file is bound first, because the scan for section names raises when there is no file name.
  SetName(fileName, createIfMissing, openMode);
  LoadSectionNames(loadAllSections);
}
QM_TRAIL("Constructor", kClass)

QmIniFile::QmIniFile(QmInputStreamInterface& stream, const char* fileName, int32_t openMode) try {
  // The stream is read before the file is bound: ReadBinary closes the file and clears the name,
  // so the reverse order would lose the binding.
  ReadBinary(stream);
  if (fileName != nullptr && *fileName != '\0') {
    SetName(fileName, true, openMode);
  }
}
QM_TRAIL("Constructor", kClass)

void QmIniFile::SetName(const char* fileName, bool create, int32_t openMode) try {
  if (fileName == nullptr) {
    QmException::Throw("Null pointer to filename", kClass);
  }
  QmFileName name(fileName);
  // The case match comes before the existence test, so a file that differs only in letter case is
  // used instead of a second one being created beside it.
  name.MatchExistingCase();
  const std::string full(name.GetFullPath().GetCString());
  if (!QmIOInterface::Exists(full.c_str())) {
    if (!create) {
      QmFileException::ThrowFormatted("\"%s\" does not exist.", kClass, fileName, fileName);
    }
    QmIOInterface::Create(full.c_str());
  }
  file_.Open(full.c_str(), openMode);
  // Mode and name are recorded after Open has succeeded, since LockFile needs both to open the
  // file again. The sections already in memory are left alone.
  openMode_ = openMode;
  fileName_ = full;
}
QM_TRAIL("SetName()", kClass)

int32_t QmIniFile::GetSectionIndex(const char* name, int32_t start, bool prefix) const {
  if (name == nullptr) {
    return -1;
  }
  std::string pattern(name);
  // Stored names carry their brackets, so the pattern gets them too: "net" becomes "[net]", or
  // "[net" for a prefix search. A prefix given as "[net]" loses its "]", otherwise it could not
  // match "[network]".
  if (pattern.empty() || pattern[0] != '[') {
    pattern = "[" + pattern + (prefix ? "" : "]");
  } else if (prefix && pattern.back() == ']') {
    pattern.pop_back();
  }
  for (int32_t i = std::max(start, 0); i < GetNumSections(); ++i) {
    const char* sectionName = sections_[i]->GetName();
    if (sectionName != nullptr &&
        (prefix ? StartsWithNoCase(sectionName, pattern) : EqualsNoCase(sectionName, pattern))) {
      return i;
    }
  }
  return -1;
}

const char* QmIniFile::GetSectionName(int32_t index) const try { return sections_[index]->GetName(); }
QM_TRAIL("GetSectionName()", kClass)

QmIniSection* QmIniFile::GetSection(int32_t index) try {
  QmIniSection* section = sections_[index];
  if (!section->GetIsLoaded()) {
    // A section that is not loaded has its lines only in the file, so without a file name there is
    // nothing to read them from.
    if (!fileName_) {
      QmException::ThrowFormatted("Cannot load section %d without a file", kClass, index);
    }
    LoadSection(*section);
  }
  return section;
}
QM_TRAIL("GetSection(long lIndex)", kClass)

QmIniSection* QmIniFile::GetSection(const char* name) try {
  if (name == nullptr || *name == '\0') {
    return nullptr;
  }
  const int32_t index = GetSectionIndex(name, 0, false);
  // Asking for an absent name adds a section to the document. It stays out of the written file
  // until it gets a line, because QmIniSection::Write skips a section without lines.
  return index >= 0 ? GetSection(index) : &AddSection(name);
}
QM_TRAIL("GetSection(char *sSectionName)", kClass)

QmIniSection& QmIniFile::AddSection(std::unique_ptr<QmIniSection> section) try {
  if (section == nullptr) {
    QmException::Throw("NULL pointer: pSection", kClass);
  }
  if (GetSectionIndex(section->GetName(), 0, false) >= 0) {
    QmException::Throw("Section already exists.", kClass);
  }
  // Marked as loaded so that GetSection does not look in the file for a section that was made in
  // memory.
  section->SetIsLoaded(true);
  sections_.push_back(section.get());
  return *section.release();
}
QM_TRAIL("AddSection(QmIniSection *pSection)", kClass)

QmIniSection& QmIniFile::AddSection(const QmIniSection& section) try { return AddSection(section.Clone()); }
QM_TRAIL("AddSection(const QmIniSection& Section)", kClass)

QmIniSection& QmIniFile::AddSection(const char* name) try { return AddSection(std::make_unique<QmIniSection>(name)); }
QM_TRAIL("AddSection(char *sSectionName)", kClass)

void QmIniFile::DeleteSection(const char* name) try {
  const int32_t index = GetSectionIndex(name, 0, false);
  // Only the first match goes, and an absent or null name changes nothing. The file keeps the
  // section until the next Write.
  if (index >= 0) {
    sections_.erase(sections_.begin() + index);
  }
}
QM_TRAIL("DeleteSection()", kClass)

void QmIniFile::LockFile() {
  for (;;) {
    // Another writer may rename a new file over the name between the opening and the lock, and the
    // lock would then hold the old file. So the name is checked after locking, and when it leads
    // elsewhere the file is opened and locked again.
    file_.Lock(QM_READ_LOCK, 0, 0);
    if (!file_.IsReplacedOnDisk()) {
      return;
    }
    file_.UnLock(QM_READ_LOCK, 0, 0);
    file_.Open(fileName_->c_str(), openMode_);
  }
}

// Must not raise: it runs inside catch blocks, where a second exception would hide the error that
// is on its way out.
void QmIniFile::UnlockFile() noexcept {
  try {
    file_.UnLock(QM_READ_LOCK, 0, 0);
  } catch (...) {
    // Closing the file releases the lock in any case.
  }
}

bool QmIniFile::SeekToNextSection() try {
  if (!fileName_) {
    QmException::Throw("Cannot find section without a file", kClass);
  }
  QmString text;
  for (;;) {
    // The position is taken before the line is read, so that the file can be put back at the start
    // of the header and the caller can read it again. A blank line still counts its line-end
    // bytes, so a count of 0 means the end of the file.
    const nativeint position = file_.Tell64();
    if (QmIniSection::ReadTextLine(file_, text) == 0) {
      return false;
    }
    text.Deblank();
    if (IsHeader(text)) {
      file_.Seek64Absolute(position);
      return true;
    }
  }
}
QM_TRAIL("SeekToNextSection()", kClass)

void QmIniFile::SeekToFirstLine() {
  // A UTF-8 byte-order mark, which some editors write before the first line, is not part of the text.
  constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  // Three bytes, without the terminating zero of the literal. A file shorter than that reads fewer
  // bytes and is rewound like one without a mark.
  char start[sizeof kByteOrderMark - 1];
  file_.Seek64Absolute(0);
  if (file_.Read(start, sizeof start, false) != sizeof start || std::memcmp(start, kByteOrderMark, sizeof start) != 0) {
    file_.Seek64Absolute(0);
  }
}

// No trail line of its own: what it raises carries the line of the load that called it, and names the file.
void QmIniFile::VisitSectionHeaders(const std::function<bool(const QmString& header)>& visit) {
  if (!fileName_) {
    QmException::Throw("Cannot find section without a file", kClass);
  }
  // Locked outside the try block, so the handlers unlock only a lock that was really taken.
  LockFile();
  try {
    SeekToFirstLine();
    QmString header;
    while (SeekToNextSection()) {
      QmIniSection::ReadTextLine(file_, header);
      header.Deblank();
      // The callback may read the body. QmIniSection::LoadSection stops at the start of the next
      // line with "[", so the search goes on without missing a header; when the body is left
      // unread, the search passes over it.
      if (!visit(header)) {
        break;
      }
    }
  } catch (QmException& damaged) {
    UnlockFile();
    damaged.AddErrorMessage((*fileName_ + ": ").c_str(), true);
    throw;
  } catch (...) {
    UnlockFile();
    throw;
  }
  UnlockFile();
}

std::optional<QmIniFile::OutsideLine> QmIniFile::FindLineOutsideSections() try {
  if (!fileName_) {
    QmException::Throw("Cannot read lines without a file", kClass);
  }
  LockFile();
  std::optional<OutsideLine> found;
  try {
    SeekToFirstLine();
    QmString text;
    // A section's body ends at the first line that begins with "["; what follows up to the next header is no body.
    bool inBody = false;
    for (int64_t number = 1; !found && QmIniSection::ReadTextLine(file_, text) > 0; ++number) {
      text.Deblank();
      if (IsHeader(text)) {
        inBody = true;
        continue;
      }
      inBody = inBody && !text.BeginsWith("[");
      if (!inBody && !text.IsEmpty() && !text.BeginsWith(";")) {
        found = OutsideLine{number, text.GetCString()};
      }
    }
  } catch (QmException& damaged) {
    UnlockFile();
    damaged.AddErrorMessage((*fileName_ + ": ").c_str(), true);
    throw;
  } catch (...) {
    UnlockFile();
    throw;
  }
  UnlockFile();
  return found;
}
QM_TRAIL("FindLineOutsideSections()", kClass)

void QmIniFile::LoadSection(QmIniSection& section) try {
  VisitSectionHeaders([&](const QmString& header) {
    if (section.GetName() != nullptr && header == section.GetName()) {
      section.LoadSection(file_);
      // Returning false ends the scan at the first match, so a later header of the same name is
      // not read.
      return false;
    }
    return true;
  });
}
QM_TRAIL("LoadSection()", kClass)

void QmIniFile::LoadSectionNames(bool loadAll) try {
  VisitSectionHeaders([&](const QmString& header) {
    auto section = std::make_unique<QmIniSection>(header.GetCString());
    if (loadAll) {
      section->LoadSection(file_);
    }
    // Sections are appended without AddSection's check for duplicates, so a name that stands twice
    // in the file gives two entries, and a lookup by name finds the first. The pointer is released
    // only after push_back, so a failure there still frees the section.
    sections_.push_back(section.get());
    section.release();
    return true;
  });
}
QM_TRAIL("LoadSectionNames()", kClass)

void QmIniFile::LoadUnLoadedSections() try {
  bool allLoaded = true;
  for (const QmIniSection* section : sections_) {
    allLoaded = allLoaded && section->GetIsLoaded();
  }
  if (allLoaded) {
    return;
  }
  const int32_t count = GetNumSections();
  int32_t next = 0;
  // Headers and sections are paired in order: a header that does not match the next section is skipped.
  VisitSectionHeaders([&](const QmString& header) {
    // With [a], [b] and [c] in the file and [b] deleted from the document, [a] matches and next
    // becomes 1; [b] is passed over, and [c] matches. The scan stops once next reaches count,
    // which keeps this index in range.
    QmIniSection& section = *sections_[next];
    if (section.GetName() != nullptr && header == section.GetName()) {
      if (!section.GetIsLoaded()) {
        section.LoadSection(file_);
      }
      ++next;
    }
    return next < count;
  });
}
QM_TRAIL("LoadUnLoadedSections()", kClass)

int32_t QmIniFile::ReadBinary(QmInputStreamInterface& stream) try {
  if (stream.ReadQmHeader(kBinaryTag) != kBinaryVersion) {
    QmException::Throw("Unknown binary INI representation", kClass);
  }
  const int32_t count = stream.ReadLong();
  if (count < 0) {
    QmException::ThrowFormatted("Invalid number of sections (%d) in a binary INI representation", kClass, count);
  }
  // The document is replaced only when the whole stream form was read.
  QmPointerVector<QmIniSection> read;
  for (int32_t i = 0; i < count; ++i) {
    auto section = std::make_unique<QmIniSection>();
    section->ReadBinary(stream);
    read.push_back(section.get());
    section.release();
  }
  file_.Close();
  fileName_.reset();
  sections_ = std::move(read);
  return count;
}
QM_TRAIL("ReadBinary()", kClass)

void QmIniFile::WriteBinary(QmOutputStreamInterface& stream) try {
  // A document without a file has nothing to load from, so its sections are written as they stand.
  if (fileName_) {
    LoadUnLoadedSections();
  }
  stream.WriteQmHeader(kBinaryTag, kBinaryVersion);
  stream.WriteLong(GetNumSections());
  for (const QmIniSection* section : sections_) {
    section->WriteBinary(stream);
  }
}
QM_TRAIL("WriteBinary()", kClass)

void QmIniFile::Write(bool loadAll, int32_t openMode) try {
  if (!fileName_) {
    QmException::Throw("Cannot write a document that is bound to no file", kClass);
  }
  // Bodies not yet loaded exist only in the old file, so they are read before it is replaced.
  if (loadAll) {
    LoadUnLoadedSections();
  }
  {
    QmFileReplacement replacement(fileName_->c_str());
    for (QmIniSection* section : sections_) {
      section->Write(replacement.GetStream());
    }
    replacement.Commit();
  }
  // After the commit file_ still refers to the replaced file, so the name is opened again to reach
  // the new one.
  file_.Open(fileName_->c_str(), openMode);
  openMode_ = openMode;
}
QM_TRAIL("Write()", kClass)
