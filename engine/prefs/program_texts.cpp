#include "engine/prefs/program_texts.h"

#include "engine/prefs/preferences.h"

namespace {

std::string Setting(const char* name, const char* defaultValue) {
  QmString value;
  TPreferences().GetString(name, value);
  return value.IsEmpty() ? defaultValue : value.GetCString();
}

}  // namespace

std::string ProgramWebSite() {
  return Setting("WebSite", "https://orbalux.example.org");
}

std::string SupportEmailAddress() {
  return Setting("SupportEmail", "support@orbalux.example.org");
}

std::string CollaboratorEmailAddress() {
  return Setting("CollaboratorEmail", "methods@registry.example.org");
}

std::string DataProgrammeWebSite() {
  return Setting("DataProgrammeWebSite", program_texts::kDataProgrammeAddress);
}
