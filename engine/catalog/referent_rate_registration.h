// A referent-rate table written by the MP-SIR rate export, entered in the database.ini of the data location that
// holds it: the table lies at <folder>/DB<id>/DBID.<id>.rrb, and its section "ReferentRateTable<n>" (the first free
// number) holds "Name", "ID", "UserFormat" ("RefRate.<id>.fmt"), "Sum1_1" (the table path relative to the folder),
// "EventVar" (special string 47 of the rate session) and "BaseVar1", "BaseVar2", ... (the distinct base names of the
// session's variables whose dimension is not Not Applicable, in session order).
#pragma once

#include <cstdint>
#include <string>

class TSession;

// The path of the table of an ID in a location folder.
std::string ReferentRateTablePath(const std::string& folder, int32_t id);
// Writes the section into folder/database.ini (made when missing); answers its number n.
int32_t RegisterReferentRateTable(const std::string& folder, const char* name, int32_t id, const TSession& session);
