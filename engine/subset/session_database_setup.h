// A session set up again from its database, as the session pages do when a database is chosen, for the tools that
// run a saved session on a data folder of their own: the database of session_parameters::kDatabaseId (joined to
// the linked database of kLinkedDatabaseId) is opened, and the session's files, related files, special strings,
// expected-rate and standard-population files and the database's own selection statements are set from it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QmFormat;
class TObData;
class TObDataLocation;
class TObDatabase;
class TSession;

// What the Data page stores from the chosen database at every store, apart from the data files: kDatabaseId,
// kLinkedDatabaseId and the database name, the population divisor (PopulationDivisor), the special strings that name
// the database's special variables (a database that cannot give them raises "Could not save session using a
// database which is not valid.  " and why), and for a rate or prevalence session the age range of the database's age
// variable (SetAgeRange), by whose format a prevalence session also reads its standard population (special string 1).
void SetSessionDatabaseEntries(TObDatabase& database, TSession& session);

// The database's "PopulationCountDivisor" as the population divisor of a session of the type: its leading whole
// number, 1 when the key is empty; a number the session's "Population Divisor" cannot hold is refused naming the key
// of database.ini.
double PopulationDivisor(TObDatabase& database, int32_t sessionType);

// Sets the session up from the opened database as the session pages store it: SetSessionDatabaseEntries; every file
// replaced by the case files, the population files (rate, frequency and prevalence sessions), the summary files (rate
// and frequency sessions that use them and whose variables and statements the summary sets hold), the related files of
// the linked database when the session reads it (its file link type, or a variable or selection statement that reads a
// linked field, as the pages' store raises the file link type), the expected-rate files (survival and prevalence
// sessions) and the standard-population files (rate and prevalence sessions that name a standard population); the
// database's subsets (types 6, 7, 8 and 13) replaced, the session's own kept.
void SetSessionFromDatabase(TObDatabase& database, TSession& session);

// The files of SetSessionFromDatabase alone: every file of the session replaced by those the database gives it for
// its kind (beforeCaseFiles, when given, runs where SetSessionFromDatabase sets the database's subsets).
void SetSessionFiles(TObDatabase& database, TSession& session, const std::function<void()>& beforeCaseFiles = nullptr);

// session_parameters::kFileLinkType of session (0 none, 1 selection, 2 table, 3 both) raised by what source uses of
// the database's linked fields: a variable whose base field is linked makes it a table link, a selection statement
// that names one a selection link. True when it changed.
bool SetFileLinkTypeFrom(TObDatabase& database, const TSession& source, TSession& session);

// The summary files narrowed by the fields of the session's merged variables (GetVariableFields), as the session pages
// narrow them when they store the variables: "Use Summary Files" cleared when no summary set of the database holds
// them all, so that the count reads the case files. Sessions that the pages stored before they narrowed by these
// fields hold it set.
void NarrowSummaryFilesByMergedVariables(TObDatabase& database, TSession& session);

// The database's selection statements of the session kind (TObDatabase::AddStandardSubsets) and, for a prevalence
// session that needs one, its special cohort converted for the database; a cohort that does not convert raises
// "Could not convert special cohort subset!".
void SetDatabaseSubsets(TObDatabase& database, TSession& session);

// The session's age range from the format of the database's age variable ("Agevar"): its largest value into
// parameter largestIndex, its smallest into smallestIndex. Returns that format; none (nothing set) when the database
// names no age variable or its format is missing.
std::shared_ptr<QmFormat> SetAgeRange(TObDatabase& database, TSession& session, int32_t largestIndex,
                                      int32_t smallestIndex);

// The session's database opened from the one data folder (OpenDataFolderDatabase, with its refusals), then
// SetSessionFromDatabase. check, when given, then sees the database.
void SetSessionFromDataFolder(TSession& session, const char* folder,
                              const std::function<void(TObDatabase&)>& check = nullptr);

// The session's database (session_parameters::kDatabaseId, joined to kLinkedDatabaseId) opened from the catalogue
// as the program's Data page opens it, with a prevalence session's calculated age at the prevalence date and an
// MP-SIR session's referent-rate fields, and handed to use; the session is not changed. where names the catalogue's
// place in the refusals ("the folder /data/", "the server obp://host"): an ID the catalogue does not hold (or cannot
// use, and why) is refused naming the session's key, data files that cannot be opened say so.
void OpenCatalogueDatabase(const TSession& session, TObData& catalogue, const char* where,
                           const std::function<void(TObDatabase&)>& use);

// The catalogue of a run (TObData::LoadRunLocations) that the data folder leads, loaded into catalogue; answers the
// folder's location. A folder without database.ini, or whose database.ini cannot be read, is refused in one sentence
// naming the folder.
TObDataLocation& LoadDataFolderCatalogue(const char* folder, TObData& catalogue);

// OpenCatalogueDatabase on the catalogue of a run (TObData::LoadRunLocations) that the data folder leads: the
// session's database is the folder's, its expected-rate, referent-rate and standard-population tables are looked up
// by their IDs in the folder and then in the folder locations of the preferences. A folder without database.ini, or
// whose database.ini cannot be read, is refused in one sentence naming the folder; an ID that no database of the
// folder has (or can use, and why) is refused naming the session's key.
void OpenDataFolderDatabase(const TSession& session, const char* folder, const std::function<void(TObDatabase&)>& use);

// OpenCatalogueDatabase for a saved session on the catalogue of a run, as the program opens it from its own: the
// folder locations of the preferences, led by the location whose database.ini describes the session's database
// (session_parameters::kDatabaseId) with the session's first case file among its files, named from the location's
// folder as the catalogue names them ("Case1=reg/cases1.cbf", "CASE1=reg\cases1.cbf"). That location is the first
// of the preferences' that does, else the folder of the case file or the nearest folder above it that does (each
// folder looked at once; a stop of the process ends the search). Where none does, the database of the session's ID
// in the preferences' locations, as the program takes it. A session without a case file, whose case file is not
// named from the root or is longer than a path may be, is refused in one sentence naming what is missing; so is a
// case file that a section of the session's ID names but that cannot be used (and why), or that no database of the
// session's ID describes.
void OpenStoredDatabase(const TSession& session, const std::function<void(TObDatabase&)>& use);

// The catalogue of OpenStoredDatabase, loaded into catalogue with its refusals, and the folder of the location whose
// database it opens for the session.
std::string LoadStoredCatalogue(const TSession& session, TObData& catalogue);

// The folder of the session's first case file, with its trailing "/": where the search for a stored session's
// database begins; empty when the session names no case file in a folder.
std::string SessionDataFolder(const TSession& session);
