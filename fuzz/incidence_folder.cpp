#include "fuzz/incidence_folder.h"

#include <cstdlib>

#include "engine/prefs/preferences.h"
#include "fuzz/cbf_tables.h"
#include "fuzz/fuzz_target.h"
#include "library/io/qm_ini_file.h"
#include "tests/library/drivers/cbf_table.h"

namespace orbalux_fuzz {

namespace {

constexpr const char* kFormats =
    "[Format=Age]\n0-4=Young\n5=Old\n253=Unknown\n[Format=Sex]\n1=Male\n2=Female\n"
    "[Format=Year]\n1990-1999=Nineties\n[Format=Site]\n1=Lung\n2=Breast\n3=Other\n";

// The data file's descriptor as the CBF driver writes it (made once).
const std::string& IncidenceDescriptor() {
  static const std::string text = [] {
    const std::filesystem::path table = FixedFolder() / "incid";
    cbf_test::CreateTable(table.string(), {{"Age", 'S'}, {"Sex", 'S'}, {"Year", 'S'}, {"Site", 'S'}});
    const std::filesystem::path descriptor = FixedFolder() / "incid.qds";
    QmIniFile ini(descriptor.c_str(), true, false, kDescriptorOpenMode);
    ini.GetSection("FileInfo")->SetString("Category1", "Person");
    ini.GetSection("FileInfo")->SetString("Category2", "Tumour");
    for (int32_t field = 1; field <= 4; ++field) {
      ini.GetSection(("Field" + std::to_string(field)).c_str())->SetInt("Category", field <= 2 ? 1 : 2);
    }
    ini.Write(true, kDescriptorOpenMode);
    return ReadFile(descriptor);
  }();
  return text;
}

}  // namespace

void WriteIncidenceTable(const std::filesystem::path& folder) {
  WriteTable(folder, "incid", IncidenceDescriptor(), "");
  WriteFile(folder / "incid.fmt", kFormats);
}

const std::filesystem::path& UseOwnProfile() {
  static const std::filesystem::path user = [] {
    const std::filesystem::path profile = FixedFolder() / "profile";
    std::filesystem::create_directories(profile / "user");
    ::setenv("HOME", profile.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (profile / "config").c_str(), 1);
    TPreferences().SetDataUser((profile / "user").c_str());
    return profile / "user";
  }();
  return user;
}

}  // namespace orbalux_fuzz
