#include "engine/catalog/encoded_header.h"

#include <cstdint>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

constexpr int32_t kBlockSize = 8192;

// The substitution: a character's byte XOR 0xA7, its bits then turned three places to the left. The three markers
// are the images of the three characters a header line never holds (line feed, carriage return, the zero byte), so
// that every other byte stands for exactly one character.
constexpr uint8_t Encode(uint8_t character) noexcept {
  const auto mixed = static_cast<uint8_t>(character ^ 0xA7u);
  return static_cast<uint8_t>((mixed << 3) | (mixed >> 5));
}
constexpr uint8_t Decode(uint8_t byte) noexcept {
  const auto mixed = static_cast<uint8_t>((byte >> 3) | (byte << 5));
  return static_cast<uint8_t>(mixed ^ 0xA7u);
}
constexpr uint8_t kEndOfLine = Encode('\n');
constexpr uint8_t kSectionMark = Encode('\r');
constexpr uint8_t kSeparator = Encode('\0');
static_assert(Decode(Encode('A')) == 'A' && Decode(Encode(0xFF)) == 0xFF);

// The decoder's state: the line being read, whether it names a section, and the section being filled.
class HeaderDecoder {
 public:
  explicit HeaderDecoder(QmIniFile& document) : document_(document) {}

  void Take(uint8_t byte) {
    if (byte == kEndOfLine) {
      EndLine();
    } else if (byte == kSectionMark) {
      sectionName_ = true;
    } else if (byte == kSeparator) {
      line_ += '=';
    } else {
      line_ += static_cast<char>(Decode(byte));
    }
  }

  // A pending line that names no section is the section's last line.
  void Finish() {
    if (!line_.empty() && !sectionName_) {
      section_.AddLine(line_.c_str());
    }
    AddSection();
  }

 private:
  void EndLine() {
    if (!line_.empty()) {
      if (sectionName_) {
        AddSection();
        section_.ClearSection();
        section_.SetName(line_.c_str());
      } else {
        section_.AddLine(line_.c_str());
      }
    }
    line_.clear();
    sectionName_ = false;
  }
  void AddSection() {
    if (section_.GetNumLines() > 0) {
      document_.AddSection(section_);
    }
  }

  QmIniFile& document_;
  QmIniSection section_;
  std::string line_;
  bool sectionName_ = false;
};

// A key may not hold "=", which would end it when the line is read back.
void AppendEncoded(std::string& out, const char* text, bool key) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n' || *p == '\r' || (key && *p == '=')) {
      QmException::ThrowFormatted("The header text \"%s\" cannot be encoded", "EncodedHeader", text);
    }
    out += static_cast<char>(Encode(static_cast<uint8_t>(*p)));
  }
}

}  // namespace

void ReadEncodedHeader(QmIniFile& document, const char* fileName) try {
  QmIO file(fileName, QM_IO_READ);
  HeaderDecoder decoder(document);
  std::vector<uint8_t> block(kBlockSize);
  for (;;) {
    uint32_t got = 0;
    try {
      got = file.Read(block.data(), kBlockSize, false);
    } catch (const QmException&) {
      QmException::Throw("Error reading file", "ERROR");
    }
    if (got == 0) {
      break;
    }
    for (uint32_t i = 0; i < got; ++i) {
      decoder.Take(block[i]);
    }
  }
  decoder.Finish();
}
QM_TRAIL_STD("ReadEncodedHeader()", "EncodedHeader")

void WriteEncodedHeader(QmIniFile& document, const char* fileName) try {
  std::string bytes;
  for (int32_t s = 0; s < document.GetNumSections(); ++s) {
    QmIniSection& section = *document.GetSection(s);
    // The name without the brackets a section name is given, unless it would then be read back otherwise.
    std::string name = section.GetName() != nullptr ? section.GetName() : "";
    if (name.size() > 2 && name.front() == '[' && name.back() == ']' && name[1] != '[') {
      name = name.substr(1, name.size() - 2);
    }
    if (!name.empty()) {
      bytes += static_cast<char>(kSectionMark);
      AppendEncoded(bytes, name.c_str(), false);
      bytes += static_cast<char>(kEndOfLine);
    }
    for (int32_t l = 0; l < section.GetNumLines(); ++l) {
      QmIniLine& line = section.GetLine(l);
      AppendEncoded(bytes, line.GetKey(), true);
      bytes += static_cast<char>(kSeparator);
      AppendEncoded(bytes, line.GetValue(), false);
      bytes += static_cast<char>(kEndOfLine);
    }
  }
  QmFileReplacement replacement(fileName);
  replacement.GetStream().Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  replacement.Commit();
}
QM_TRAIL_STD("WriteEncodedHeader()", "EncodedHeader")
