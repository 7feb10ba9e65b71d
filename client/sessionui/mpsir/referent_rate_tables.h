// What the MP-SIR Rates page and the referent-rate selection dialog do alike with the referent-rate tables of the
// catalogue: a table's row in their lists, its rate file's path and session, and the deletion and renaming of a
// table that a user exported into a local folder. Deleting rewrites the folder's database.ini first and only then
// deletes the table's files, so that a file that cannot be deleted never leaves a listed table without its files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QmIniSection;
class TDatabaseList;
class TObData;
class TObDataLocation;
class TSession;

// IDs above this mark the tables that users exported.
constexpr int32_t kLastStandardRateId = 49999;

// Appends the section's row: 0 its index, 1 the location's name, 2 "ID", 3 "Name", 4 "EventVar" less a trailing
// "_", 5 "User" for a user table; the row.
int AddReferentRateRow(TDatabaseList& list, const TObData& catalogue, QmIniSection& section);
// The location's folder followed by the section's "Sum1_1"; empty without either.
std::string ReferentRateFilePath(const TObData& catalogue, int32_t id);
// The session of a rate file, read as case-listing tables are; raises when the file cannot be read.
std::unique_ptr<TSession> ReadReferentRateSession(const std::string& path);

// Empties the section of the table in the location's database.ini, renumbers the later ones and writes the file;
// then deletes the table's format file in the user's variables folder and its rate file, and the rate file's folder
// when that is empty. Raises, before anything changes, when no section has the ID, when "UserFormat" is not a plain
// file name or when "Sum1_1" leads out of the location's folder. Answers the files that could not be deleted.
std::vector<std::string> DeleteReferentRateTable(TObDataLocation& location, int32_t id);
// Sets the "Name" of the table's section and writes the file; false when no section has the ID.
bool RenameReferentRateTable(TObDataLocation& location, int32_t id, const char* title);
