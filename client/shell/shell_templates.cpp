#include "client/shell/shell_templates.h"

#include "client/jobs/progress_templates.h"
#include "client/server/login_templates.h"
#include "client/shell/shell_ids.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"

namespace {

void RegisterMenus() {
  RegisterMenuTemplate({100,
                        {{"&File",
                          0,
                          {{"&New",
                            0,
                            {{"&Frequency Session", CM_NEWFREQ},
                             {"&Rate Session", CM_NEWRATE},
                             {"&Survival Session", CM_NEWSURV},
                             {"Limited-Duration &Prevalence Session", CM_NEWPREV},
                             {"&MP-SIR Session", CM_NEWSIR},
                             {"&Case Listing Session", CM_NEWCASE}}},
                           {"&Open",
                            0,
                            {{"&Any Orbalux File...", CM_OPENANY},
                             {},
                             {"&Frequency File...", CM_OPENFREQ},
                             {"&Rate File...", CM_OPENRATE},
                             {"&Survival File...", CM_OPENSURV},
                             {"Limited-Duration &Prevalence File...", CM_OPENPREV},
                             {"&MP-SIR File...", CM_OPENSIR},
                             {"&Case Listing File...", CM_OPENCASE}}},
                           {"&Close", CM_CLOSECHILD},
                           {},
                           {"&Save", CM_SAVE},
                           {"Save &As...", CM_SAVEAS},
                           {},
                           {"Import From &Text...", CM_IMPORTTEXT},
                           {"&Export As Text...", CM_EXPORTTEXT},
                           {},
                           {"&Dictionary...", CM_DICTIONARY},
                           {},
                           {"Print Pre&view...", CM_PRINTPREVIEW},
                           {"&Print...", CM_PRINT},
                           {"P&rint Setup...", CM_PRINTSETUP},
                           {},
                           {"Pre&ferences...", CM_PREFERENCES},
                           {"Client-Server &User Information...", CM_USERINFO},
                           {"Client-Server &Login...", CM_LOGIN},
                           {},
                           {"E&xit", CM_EXIT}}},
                         {"&Help",
                          0,
                          {{"Contents and &Index", CM_HELPCONTENTS},
                           {"Context-&Sensitive Help\tF1", CM_HELPCONTEXT},
                           {"&Getting Help", CM_GETTINGHELP},
                           {},
                           {"Vell on the &Web",
                            0,
                            {{"&Vell Program", CM_WEBVELL}, {"&Orbalux", CM_WEBORBALUX}, {"&Prandel", CM_WEBPRANDEL}}},
                           {"Web-Based &Tutorials", CM_WEBTUTORIALS},
                           {"Email Technical Su&pport", CM_EMAILSUPPORT},
                           {},
                           {"Suggested &Citations...", CM_CITATIONS},
                           {"&About Orbalux...", CM_ABOUT}}}}});
  RegisterMenuTemplate({kStandInMenu,
                        {{"&Window",
                          0,
                          {{"&Cascade", CM_CASCADECHILDREN},
                           {"&Tile", CM_TILECHILDREN},
                           {"&Arrange Icons", CM_ARRANGEICONS},
                           {},
                           {"C&lose All", CM_CLOSEALL},
                           {"&Minimize All", CM_MINIMIZEALL}}}}});
}

// A placeholder: a caption, a line saying what it stands for and its buttons, so that the program and its tests run
// the dialog by its name until its own part supplies it.
TDialogTemplate Placeholder(const char* name, const char* caption, std::vector<TControlTemplate> controls) {
  TDialogTemplate dialog{name, caption, {220, 80}, kDialogFont, {}};
  dialog.controls.push_back(
      {-1, kStatic, std::string(caption) + " will be available in a later version.", {8, 8, 150, 20}});
  dialog.controls.insert(dialog.controls.end(), controls.begin(), controls.end());
  return dialog;
}

const TControlTemplate kOk{IDOK, kDefPushButton, "OK", {164, 8, 50, 14}};
const TControlTemplate kCancel{IDCANCEL, kPushButton, "Cancel", {164, 26, 50, 14}};

void RegisterDialogs() {
  RegisterDialogTemplate(
      {"ExceptionBox",
       "Unexpected Exception",
       {215, 67},
       kDialogFont,
       {{IDOK, kDefPushButton, "OK", {162, 4, 50, 14}},
        {102, kPushButton, "<< More", {162, 49, 50, 14}},
        {-1, kStatic, "Description:", {4, 3, 0, 0}},
        {101, kEdit | kMultiLine | kReadOnly | kVScroll | kBorder, "", {4, 13, 152, 49}},
        {-1, kStatic, "Call Stack", {4, 68, 0, 0}},
        {103, kEdit | kMultiLine | kReadOnly | kVScroll | kHScroll | kAutoHScroll | kBorder, "", {4, 77, 152, 71}}}});
  RegisterDialogTemplate(Placeholder("PreferencesBox", "Preferences", {kOk, kCancel}));
  RegisterDialogTemplate(Placeholder("SvrVersionBox", "Server Version Mismatch",
                                     {{22003, kStatic, "", {8, 30, 150, 10}},
                                      {22017, kRadioButton | kGroup, "Auto-update", {8, 44, 150, 10}},
                                      {22019, kRadioButton, "Proceed to the Preferences dialog", {8, 56, 150, 10}},
                                      kOk,
                                      kCancel}));
  RegisterDialogTemplate(Placeholder("SvrVersionNetworkCancelBox", "Server Version Mismatch",
                                     {{22003, kStatic, "", {8, 30, 150, 10}}, kOk, kCancel}));
  RegisterDialogTemplate(Placeholder("AboutBox", "About Orbalux", {kOk}));
  RegisterDialogTemplate(Placeholder("CitationBox", "Suggested Citations for Orbalux", {kOk}));
}

}  // namespace

void RegisterShellTemplates() {
  RegisterMenus();
  RegisterDialogs();
  RegisterProgressTemplates();
  RegisterLoginTemplates();
}
