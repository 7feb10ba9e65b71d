// Encoded ".qde" headers. An accepted header is written in the encoded form and read back: it reads back to the same
// sections, keys and values, and written again it gives the same bytes (a write-read-write fixed point).
#include <string>

#include "engine/catalog/encoded_header.h"
#include "fuzz/fuzz_target.h"
#include "library/io/qm_ini_file.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// The sections with their names, keys and values, one line each.
std::string Contents(QmIniFile& document) {
  std::string contents;
  for (int32_t s = 0; s < document.GetNumSections(); ++s) {
    QmIniSection& section = *document.GetSection(s);
    contents += std::string("[") + (section.GetName() != nullptr ? section.GetName() : "(null)") + "]\n";
    for (int32_t l = 0; l < section.GetNumLines(); ++l) {
      QmIniLine& line = section.GetLine(l);
      contents += std::string(line.GetKey()) + '\0' + line.GetValue() + '\n';
    }
  }
  return contents;
}

}  // namespace

ORBALUX_FUZZ_TARGET(qde) {
  const std::filesystem::path& folder = orbalux_fuzz::ScratchFolder();
  const std::string path = (folder / "input.qde").string();
  orbalux_fuzz::WriteFile(path, input);
  QmIniFile document;
  if (!Accepts([&] { ReadEncodedHeader(document, path.c_str()); })) {
    return;
  }
  const std::string written = (folder / "written.qde").string();
  WriteEncodedHeader(document, written.c_str());
  QmIniFile reread;
  ReadEncodedHeader(reread, written.c_str());
  Check(Contents(reread) == Contents(document), "the encoded form read back differs from the header written");
  const std::string again = (folder / "again.qde").string();
  WriteEncodedHeader(reread, again.c_str());
  Check(orbalux_fuzz::ReadFile(again) == orbalux_fuzz::ReadFile(written), "the encoded form written twice differs");
}
