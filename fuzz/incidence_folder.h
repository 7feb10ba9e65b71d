// The small incidence database of the opened-database targets: one data file "incid" (Age, Sex, Year, Site in the
// categories Person and Tumour) with its formats, and the preferences of the process's own profile, whose
// user-variables folder is profile/user in the fixed folder.
#pragma once

#include <filesystem>
#include <string>

namespace orbalux_fuzz {

// Writes the data file "incid" (no records) and its format file incid.fmt (Age, Sex, Year, Site) into the folder.
void WriteIncidenceTable(const std::filesystem::path& folder);

// Points the preferences at the process's own profile, never the user's (once); gives the user-variables folder.
const std::filesystem::path& UseOwnProfile();

}  // namespace orbalux_fuzz
