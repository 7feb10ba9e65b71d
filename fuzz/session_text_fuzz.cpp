// The session's text form. A document that imports is exported; unless the export refuses what the form cannot
// hold (a text with a line break, a merged group's definition that is no selection statement), the exported file
// imports again and exports to the same text.
#include <filesystem>
#include <string>

#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

}  // namespace

ORBALUX_FUZZ_TARGET(session_text) {
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::string inputPath = (folder / "input.txt").string();
  const std::string first = (folder / "first.txt").string();
  const std::string second = (folder / "second.txt").string();
  orbalux_fuzz::WriteFile(inputPath, input);
  TSession session(0);
  if (!session.ImportFromText(inputPath.c_str())) {
    return;
  }
  if (!Accepts([&] { session.ExportAsText(first.c_str()); })) {
    return;
  }
  TSession reread(0);
  Check(reread.ImportFromText(first.c_str()), "an exported session does not import");
  reread.ExportAsText(second.c_str());
  Check(orbalux_fuzz::ReadFile(first) == orbalux_fuzz::ReadFile(second),
        "a session exported, imported and exported again gives another text");
}
