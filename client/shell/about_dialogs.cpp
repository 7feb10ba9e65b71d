/*
 * Fills two boxes of the Help menu with texts that other modules supply. Each EvInitDialog lets
 * TDialog initialise first and then sets texts and link targets; each EvCtlColor picks out the
 * link labels by control id and leaves the other controls to TDialog.
 */
#include "client/shell/about_dialogs.h"

#include <string>

#include "client/shell/project_version.h"
#include "engine/catalog/citation_texts.h"
#include "engine/prefs/program_texts.h"
#include "library/startup/qm_library.h"

namespace {

// A web address without its scheme, as a label shows it.
std::string WithoutScheme(const std::string& address) {
  // With "://" at index 4 the result starts at index 7; an address without a scheme comes back
  // whole.
  const size_t scheme = address.find("://");
  return scheme == std::string::npos ? address : address.substr(scheme + 3);
}

}  // namespace

TAboutDlg::TAboutDlg(TWindow* parent)
    : TDialog(parent, "AboutBox"),
      support_(this, kSupportId),
      collaborator_(this, kCollaboratorId),
      webSite_(this, kWebSiteId) {}

bool TAboutDlg::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  const ProjectRCVersion version;
  // Both start as empty strings, so the texts below are built from valid pointers even if a call
  // sets nothing.
  const char* name = "";
  const char* number = "";
  version.GetProductName(name);
  version.GetProductVersion(number);
  SetCaption(std::string("About ") + name);
  SetDlgItemText(kVersionId, std::string("Orbalux ") + number);
  SetDlgItemText(kBuildId, std::string("Built ") + ProgramBuildDate());
  SetDlgItemText(kLibraryVersionId, QmGetLibraryVersion());
  SetDlgItemText(kLibraryBuildId, std::string("Built ") + QmGetLibraryBuildDate());
  const std::string support = SupportEmailAddress();
  // The label shows the bare address, while the link target needs the "mailto:" prefix to open a
  // mail program.
  support_.SetText(support);
  support_.SetLink("mailto:" + support);
  const std::string collaborator = CollaboratorEmailAddress();
  collaborator_.SetText(collaborator);
  collaborator_.SetLink("mailto:" + collaborator);
  const std::string site = ProgramWebSite();
  webSite_.SetText(WithoutScheme(site));
  webSite_.SetLink(site);
  return result;
}

void TAboutDlg::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  // The type is tested along with the id, so only the static control's own colour request is
  // answered here.
  if (controlType == CTLCOLOR_STATIC &&
      (controlId == kSupportId || controlId == kCollaboratorId || controlId == kWebSiteId)) {
    ColorLinkLabel(color);
  } else {
    TDialog::EvCtlColor(controlId, controlType, color);
  }
}

TCitationDlg::TCitationDlg(TWindow* parent) : TDialog(parent, "CitationBox"), link_(this, kLinkId) {}

bool TCitationDlg::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  link_.SetURL("Citation_of_Software_and_Data_Source");
  // Declared outside the call so that the string outlives the use of its characters in
  // SetDlgItemText.
  QmString citation;
  SetDlgItemText(kCitationId, BuildSoftwareCitation(this, citation).GetCString());
  return result;
}

void TCitationDlg::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  if (controlType == CTLCOLOR_STATIC && controlId == kLinkId) {
    ColorLinkLabel(color);
  } else {
    TDialog::EvCtlColor(controlId, controlType, color);
  }
}
