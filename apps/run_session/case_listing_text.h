// A case-listing table as text: its first records as the table window shows them, and every cell for other programs
// to read. The listed fields are the table's fields that are not for sorting only.
#pragma once

#include <string>

class CBFFile;
class QmOutputStreamInterface;
class TSession;

namespace run_session {

// The listed fields' names, then a line per record for the first 50 records: "*" for a record of a shaded person
// (the table's alternation bit), then each field's text as the table window shows it over the session (labels,
// converted and padded codes, numbers through their fields' formatting), a blank shown as "." (the window leaves its
// cell empty); then the record count.
std::string CaseListingPageText(CBFFile& table, const TSession& session);

// One line per listed field of every record: page 0, the record (from 0), the listed field (from 0), the stored
// value ("." for the table's missing value), and the record's alternation bit as the flag word, separated by tabs.
// Written to a stream as they are made, or as one text.
void WriteCaseListingCellLines(CBFFile& table, QmOutputStreamInterface& stream);
std::string CaseListingCellLines(CBFFile& table);

}  // namespace run_session
