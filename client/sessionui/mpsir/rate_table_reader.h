// The program's reader of referent-rate tables: a table is read as the table windows read a case-listing table
// file (OpenCaseListMatrix), whose refusals pass on as they are.
#pragma once

// Installs it for the opened databases (once; GUI thread).
void InstallRateTableReader();
