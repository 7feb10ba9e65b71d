// The check and store of a statement the editor's user confirmed: its lines on merged variables are expanded into
// the statements of the groups they select, the subset's not-equal restriction is enforced, the syntax is checked
// and the statement is converted and kept by the subset. Its messages go through the installed database services'
// boxes (database_services.h), owned by the editor.
#pragma once

#include <string>
#include <vector>

class QmSearchStatement;
class TObDatabase;
class TObSubset;
class TWindow;

// Replaces every line on a merged variable by its groups' statements, "(" group ")" joined by OR inside one more
// pair of parentheses, NOT in front for "!=". True when a line was expanded; the user is then told so. A value
// naming no group, or a group on a field the database does not offer, raises QmSearchException.
bool ConvertMergedVariables(TWindow* owner, TObDatabase& database, QmSearchStatement& statement);

// The editor's lines (an unfinished last line without "{" is dropped) checked and stored into the subset; an
// empty statement clears it. False, with the problem shown, when the editor must stay open; lines then holds the
// expanded lines when an expansion took place.
bool CheckAndStoreStatement(TWindow* owner, TObSubset& subset, std::vector<std::string>& lines);
