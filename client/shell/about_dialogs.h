// The About box ("AboutBox") and the box of suggested citations ("CitationBox") of the Help menu.
//
// About: the caption "About" and the product name; the product's version (22001) and build date and time (22003,
// "Built Apr 14 2009 08:09:16"), the class library's name and version (22008) and build date (22007), the support
// and collaborator mail addresses (22004, 22005) and the web site (22006) as links, and the organisations' names
// and postal address (engine/prefs/program_texts.h).
// Citations: the software citation (101, BuildSoftwareCitation) between fixed headings, and a link to the help
// topic "Citation_of_Software_and_Data_Source" (22020).
#pragma once

#include "client/shell/url_static.h"
#include "platform/ui/dialog.h"

class TAboutDlg : public TDialog {
 public:
  static constexpr int kVersionId = 22001;
  static constexpr int kBuildId = 22003;
  static constexpr int kSupportId = 22004;
  static constexpr int kCollaboratorId = 22005;
  static constexpr int kWebSiteId = 22006;
  static constexpr int kLibraryBuildId = 22007;
  static constexpr int kLibraryVersionId = 22008;

  explicit TAboutDlg(TWindow* parent);

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;

 private:
  TURLStatic support_;
  TURLStatic collaborator_;
  TURLStatic webSite_;
};

class TCitationDlg : public TDialog {
 public:
  static constexpr int kCitationId = 101;
  static constexpr int kLinkId = 22020;

  explicit TCitationDlg(TWindow* parent);

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;

 private:
  TURLStatic link_;
};
