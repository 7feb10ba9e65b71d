// The dialog templates of the selection statements and the dictionary: the find-variable dialog and the
// selection-statement editor, the variable editors' description box and the user categories.
#pragma once

// Registers them all; tests call it too.
void RegisterDictionaryTemplates();
