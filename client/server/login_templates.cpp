/*
 * Registers the layouts of the login box, the user-information box and the repeatable warning.
 * Each template gives a name, a title, a size, a font and the controls with their id, style, text
 * and rectangle; behaviour is left to the dialog that opens it.
 */
#include "client/server/login_templates.h"

#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

void RegisterLoginTemplates() {
  // By the Windows dialog convention a label's mnemonic moves the focus to the control after it,
  // so each label has to stay directly before its edit or list.
  RegisterDialogTemplate({"SessionLoginBox",
                          "Client-Server Login",
                          {182, 94},
                          kDialogFont,
                          {{-1, kStatic, "&Address:", {6, 8, 50, 8}},
                           {100, kComboBox | kDropDownList, "", {60, 6, 116, 60}},
                           {-1, kStatic, "&User Name:", {6, 25, 50, 8}},
                           {101, kEdit | kBorder | kAutoHScroll, "", {60, 23, 116, 12}},
                           {-1, kStatic, "&Password:", {6, 42, 50, 8}},
                           {102, kEdit | kBorder | kAutoHScroll, "", {60, 40, 116, 12}},
                           {103, kCheckBox, "&Remember my password for the future", {6, 58, 170, 10}},
                           {IDOK, kDefPushButton, "OK", {34, 74, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {98, 74, 50, 14}}}});
  // TEditUserDialog binds the ids 110 to 117, without the group box 113, by number. The current
  // password stands outside the frame, which spans 58 to 104, because CmOk asks for it for an
  // e-mail change as well. The password edits have no masking style here: EvInitDialog sets the
  // '*' and the text limits.
  RegisterDialogTemplate({"EditUserBox",
                          "Edit User Information",
                          {175, 176},
                          kDialogFont,
                          {{-1, kStatic, "&Address:", {6, 8, 42, 8}},
                           {110, kComboBox | kDropDownList, "", {50, 6, 119, 60}},
                           {-1, kStatic, "&User Name:", {6, 25, 42, 8}},
                           {111, kEdit | kBorder | kAutoHScroll, "", {50, 23, 119, 12}},
                           {118, kStatic, "Enter &Current Password:", {6, 42, 86, 8}},
                           {114, kEdit | kBorder | kAutoHScroll, "", {94, 40, 75, 12}},
                           {113, kGroupBox, "To Change Password", {6, 58, 163, 46}},
                           {-1, kStatic, "Enter &New Password:", {12, 72, 80, 8}},
                           {115, kEdit | kBorder | kAutoHScroll, "", {94, 70, 69, 12}},
                           {-1, kStatic, "Re-enter New &Password:", {12, 88, 80, 8}},
                           {116, kEdit | kBorder | kAutoHScroll, "", {94, 86, 69, 12}},
                           {117, kCheckBox, "&Remember my password for the future", {6, 110, 163, 10}},
                           {-1, kStatic, "New &E-mail:", {6, 128, 86, 8}},
                           {112, kEdit | kBorder | kAutoHScroll, "", {6, 138, 163, 12}},
                           {IDOK, kDefPushButton, "OK", {34, 156, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {91, 156, 50, 14}}}});
  // The text 22010 is empty in the template and has to be filled in when the box is used.
  // kNoPrefix shows an '&' in it as a plain character instead of underlining the next letter.
  RegisterDialogTemplate({"WarningRepeatBox",
                          "Warning",
                          {230, 96},
                          kDialogFont,
                          {{22010, kStatic | kNoPrefix, "", {8, 8, 214, 40}},
                           {9, kStatic | kNoPrefix, "For More Information, Click Here", {8, 50, 214, 8}},
                           {22009, kCheckBox, "Do not show this message in future.", {8, 62, 214, 10}},
                           {IDOK, kDefPushButton, "OK", {60, 76, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {120, 76, 50, 14}}}});
}
