// The program's own wording and addresses, kept in one place: the organisations that the citations and the About
// box name, the data programme and the provider of mortality data, and the addresses users are sent to. The web
// site, the two mail addresses and the data programme's site are preferences ("WebSite", "SupportEmail",
// "CollaboratorEmail", "DataProgrammeWebSite") whose defaults are given here; the other texts are fixed.
#pragma once

#include <string>

namespace program_texts {

// The organisation the program is made for, its division, programme and branch, in the order the database
// citation lists them.
inline constexpr const char* kClientOrganisation = "Registry Statistics Institute";
inline constexpr const char* kClientDivision = "Division of Cancer Surveillance";
inline constexpr const char* kClientProgramme = "Population Registry Programme";
inline constexpr const char* kClientBranch = "Statistical Methods Branch";
// The data programme whose databases the program reads, in full, and its web address.
inline constexpr const char* kDataProgramme = "Population Registry Programme of the Registry Statistics Institute";
inline constexpr const char* kDataProgrammeAddress = "https://registry.example.org";
// The outside provider of the mortality data, and its web address.
inline constexpr const char* kMortalityProvider = "the National Vital Statistics Office";
inline constexpr const char* kMortalityProviderAddress = "https://vitalstats.example.org";
// The organisation that makes the program, the one that works with it, and the postal address.
inline constexpr const char* kProducer = "Qel, Inc.";
inline constexpr const char* kCollaborator = "Registry Statistics Institute, Statistical Methods Branch";
inline constexpr const char* kPostalAddress = "1 Registry Way, Suite 100, Example City, EX 00000";

}  // namespace program_texts

// The program's web site ("https://..."), without a final "/"; the support address and the collaborator's address
// (plain addresses, without "mailto:").
std::string ProgramWebSite();
std::string SupportEmailAddress();
std::string CollaboratorEmailAddress();
// The data programme's web site, where users find the registries' start dates ("DataProgrammeWebSite").
std::string DataProgrammeWebSite();
