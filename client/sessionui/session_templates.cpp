/*
 * Registers the dialog layouts that session windows share, in one pass through
 * RegisterSessionTemplates. Dialogs that differ only in a name and a text are produced by loops
 * over pairs, the others are written out one by one. Code that uses a layout finds it by its name
 * and the controls by their ids, so both must stay in step with that code.
 */
#include "client/sessionui/session_templates.h"

#include <utility>

#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

// The templates become available only once this has run, so it has to come before any of these
// dialogs is created by name. In the loops, std::pair deduces both texts as const char*, which
// gives the entries one common type although the literals differ in length.
void RegisterSessionTemplates() {
  // The tab strip fills the dialog; the static is never read.
  // The dictionary and its variable editors until the dictionary's own windows come: OK and Cancel.
  for (const auto& [name, caption] : {std::pair{"DictionaryMainBox", "Dictionary"},
                                      std::pair{"MergeVariableBox", "Merge Variable"},
                                      std::pair{"DictionaryModifyBox", "Modify Variable"},
                                      std::pair{"DictEventVarBox", "Event Variable"}}) {
    RegisterDialogTemplate({name,
                            caption,
                            {220, 60},
                            kDialogFont,
                            {{IDOK, kDefPushButton, "OK", {164, 8, 50, 14}},
                             {IDCANCEL, kPushButton, "Cancel", {164, 26, 50, 14}}}});
  }
  // The texts of 101 and 103 are placeholders for the dialog's code to replace before the user
  // sees them. Id 9 is the standard Windows id for Help, as IDOK and IDCANCEL are for the other
  // two buttons.
  RegisterDialogTemplate({"MissingDatabaseBox",
                          "Select Database",
                          {250, 180},
                          kDialogFont,
                          {{101, kStatic, "Top message goes here", {6, 6, 238, 16}},
                           {103, kStatic, "Database name goes here (ID = xxxxx)", {6, 24, 238, 16}},
                           {102, kListView | kShowSelAlways | kBorder, "", {6, 42, 238, 112}},
                           {IDOK, kDefPushButton, "OK", {112, 160, 40, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {156, 160, 40, 14}},
                           {9, kPushButton, "Help", {200, 160, 40, 14}}}});
  // The Output pages of the rate and frequency kinds: the controls their common base uses (the kinds add theirs).
  for (const auto& [name, places] :
       {std::pair{"RateOutputBox", "Number of Decimal Places for Rates/Trends:"},
        std::pair{"FreqOutputBox", "Number of Decimal Places for Trends:"}}) {
    // The two pages differ in the label of control 104 alone, so a change made here reaches both.
    RegisterDialogTemplate({name,
                            "",
                            {300, 200},
                            kDialogFont,
                            {{100, kStatic, "&Title (Up to 5 lines)", {6, 6, 200, 10}},
                             {101, kEdit | kMultiLine | kBorder | kVScroll, "", {6, 18, 288, 48}},
                             {104, kStatic, places, {6, 74, 170, 10}},
                             {105, kComboBox | kDropDownList | kVScroll, "", {180, 72, 70, 100}},
                             {113, kPushButton, "Set &Default", {254, 72, 40, 14}},
                             {107, kCheckBox, "Hide Statistics When Fewer Than", {6, 92, 130, 10}},
                             {108, kEdit | kBorder, "", {140, 90, 30, 12}},
                             {109, kStatic, "Cases", {174, 92, 30, 10}}}});
  }
  // The list ends at 142, the buttons fill 144 to 156 and the citation box starts at 158, so
  // making one taller means moving those below it.
  RegisterDialogTemplate({"DataBox",
                          "",
                          {300, 200},
                          kDialogFont,
                          {{100, kListView | kShowSelAlways | kBorder, "", {6, 6, 288, 136}},
                           {102, kPushButton, "&Original Sort Order", {140, 144, 74, 12}},
                           {103, kPushButton, "* &Change Linked Database...", {218, 144, 76, 12}},
                           {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "Suggested Citation",
                            {6, 158, 288, 36}}}});
  // The id -1 is the usual one for a static that no code looks up.
  RegisterDialogTemplate({"SessionBox", "Session", {300, 200}, kDialogFont, {{-1, kStatic, "", {0, 0, 10, 8}}}});
}
