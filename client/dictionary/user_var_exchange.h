// The dictionary's Export and Import commands: user-defined variables written to a variable-definition file
// (".fmx") and read from one into a session dialog's database. Both first run the export/import dialog
// (TUserVarExportDialog), which hands over the chosen variables' formats bound to the chosen file.
#pragma once

class TObDatabase;
class TVELLDialog;
class TWindow;

// Writes the chosen variables into the chosen file; above 20 variables a progress dialog ("Variable Export") can
// stop it, which leaves the file as it was. True when a file was written.
bool ExportUserVariableFile(TWindow* parent, TObDatabase& database);

// Reads the chosen variables of the chosen file into the dialog's database: each passes the import checks, an
// existing variable of another definition is replaced only when the user agrees (Yes To All and No To All hold for
// the rest of the import), and the refused ones are reported together under "Invalid Import Variable
// Definitions". Saved to the dictionary ("&Save To Dictionary") a variable reaches every open session dialog of
// the database, else only this one. False when the dialog was cancelled (nothing changed).
bool ImportUserVariableFile(TWindow* parent, TVELLDialog& owner);
