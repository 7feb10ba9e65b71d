// The session's text form. A session imported holds only codes its keys allow (each coded value within its
// list). A document that imports is exported; unless the export refuses what the form cannot hold (a text with a
// line break, a footnote with no one-line form, a merged group's definition that is no selection statement), the
// exported file imports again and exports to the same text. Besides the changes of its bytes, the fuzz program sets
// variables' MaxValue to large and odd values and puts broken selection statements into subset sections
// (session_mutations.h).
#include <filesystem>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/statistic_codes.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/session_mutations.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using session_text::CodeList;

void CheckCode(double code, const CodeList& list, const char* what) {
  Check(code >= 0 && code < list.codes && code == static_cast<int32_t>(code), what);
}

// Every coded value of the session, and of its referent-rate session, is one its list allows.
void CheckCodes(const TSession& session) {
  for (const auto keys :
       {session_text::CommonParameterKeys(), session_text::KindParameterKeys(session.GetSessionType())}) {
    for (const session_text::ParameterKey& key : keys) {
      if (key.form == session_text::ValueForm::kCoded) {
        CheckCode(session.GetParameter(key.index), key.list,
                  "an imported parameter holds a code its key does not allow");
      }
    }
  }
  for (int32_t i = 0; i < session.GetNumFiles(TVellFile::kAny); ++i) {
    CheckCode(session.GetFile(TVellFile::kAny, i)->GetType(), session_text::kFileTypes,
              "an imported file type is not one of the list");
  }
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    CheckCode(session.GetSubset(TSubset::kAny, i)->GetType(), session_text::kSubsetTypes,
              "an imported subset type is not one of the list");
  }
  for (const auto& variable : session.GetVariables()) {
    CheckCode(variable->GetType(), session_text::kSpecialTypes, "an imported variable type is not one of the list");
    CheckCode(variable->GetDimension(), session_text::kDimensions, "an imported dimension is not one of the list");
    CheckCode(variable->GetOrigin(), session_text::kOrigins, "an imported origin is not one of the list");
    CheckCode(variable->GetRecordType(), session_text::kRecordTypes, "an imported record type is not one of the list");
  }
  if (const TSession* rates = session.GetRateSession()) {
    CheckCodes(*rates);
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(session_text) {
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::string inputPath = (folder / "input.txt").string();
  const std::string first = (folder / "first.txt").string();
  const std::string second = (folder / "second.txt").string();
  orbalux_fuzz::WriteFile(inputPath, input);
  TSession session(statistic_codes::kFrequency);
  if (!session.ImportFromText(inputPath.c_str())) {
    return;
  }
  CheckCodes(session);
  if (!Accepts([&] { session.ExportAsText(first.c_str()); })) {
    return;
  }
  TSession reread(statistic_codes::kFrequency);
  Check(reread.ImportFromText(first.c_str()), "an exported session does not import");
  reread.ExportAsText(second.c_str());
  Check(orbalux_fuzz::ReadFile(first) == orbalux_fuzz::ReadFile(second),
        "a session exported, imported and exported again gives another text");
}

ORBALUX_FUZZ_MUTATOR(session_text) {
  return orbalux_fuzz::ChangedSessionText(input, pick);
}
