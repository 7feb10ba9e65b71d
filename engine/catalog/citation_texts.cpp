#include "engine/catalog/citation_texts.h"

#include "engine/prefs/preferences.h"
#include "engine/prefs/program_texts.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"

QmString& DatabaseCitation(const char* citationTemplate, int32_t databaseID, const char* name, QmString& text) {
  using namespace program_texts;
  text = citationTemplate != nullptr ? citationTemplate : "";
  const QmString databaseName(name != nullptr ? name : "");
  if (!text.IsEmpty()) {
    const int32_t marker = text.Find("#name#");
    if (marker >= 0) {
      text.Replace(databaseName, marker, 6);
    }
    return text;
  }
  if (databaseID >= kFirstUserDatabaseID) {
    text = QmString("User created database.  No citation specified.  Orbalux database: ") << databaseName;
    return text;
  }
  text = QmString(kDataProgramme) << " (" << kDataProgrammeAddress << ") Orbalux Database: " << databaseName << ", "
                                  << kClientOrganisation << ", " << kClientDivision << ", " << kClientProgramme << ", "
                                  << kClientBranch << ".";
  if (databaseName.BeginsWith("Mortality -")) {
    text << "  Underlying mortality data provided by " << kMortalityProvider << " (" << kMortalityProviderAddress
         << ").";
  }
  return text;
}

QmString& BuildDatabaseCitation(const TSession& session, QmString& text) {
  return DatabaseCitation(session.GetSpecialString(special_strings::kCitation),
                          session.IntParameter(session_parameters::kDatabaseId), session.GetDatabase(), text);
}

QmString& BuildSoftwareCitation(TWindow*, QmString& text) {
  QmString version;
  TPreferences().GetProductVersion(version);
  text << program_texts::kClientProgramme << ", " << program_texts::kClientOrganisation << ". Orbalux software ("
       << ProgramWebSite().c_str() << ") version " << version << ".";
  return text;
}
