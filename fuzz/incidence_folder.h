// The small incidence database of the opened-database targets: one data file "incid" (Age, Sex, Year, Site in the
// categories Person and Tumour) and the preferences of the process's own profile, whose user-variables folder is
// profile/user in the fixed folder.
#pragma once

#include <filesystem>
#include <string>

namespace orbalux_fuzz {

// The data file's descriptor as the CBF driver writes it (made once).
const std::string& IncidenceDescriptor();

// Points the preferences at the process's own profile, never the user's (once); gives the user-variables folder.
const std::filesystem::path& UseOwnProfile();

}  // namespace orbalux_fuzz
