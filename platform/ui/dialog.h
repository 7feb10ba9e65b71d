// TDialog: a window built from a registered dialog template. Execute runs it modally through the modal host (so
// tests can script it); Create makes it modeless, or as the client window of a frame (or a page inside another
// window) when its style has WS_CHILD. Creating it makes the template's controls, binds the control objects
// constructed on it by id and runs EvInitDialog. IDOK runs CmOk (which closes when CanClose agrees), IDCANCEL,
// Escape and the frame's close run CmCancel. A pop-up dialog whose Attr.Style has WS_THICKFRAME can be resized by
// the user (it opens at its template's size). When the dialog changes size, a control its template anchors to the
// right or bottom edge keeps the distances to the anchored edges it had when the set-up ended (see kAnchorLeft).
//
// WM_NEXTDLGCTL moves the focus among its controls: wParam a control's handle with lParam true; else the next
// (wParam 0) or previous tab stop. An edit that gets the focus so has all its text selected.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/dialog_template.h"
#include "platform/ui/window.h"

class TDialog : public TWindow {
 public:
  // Raises QmException when no template of that name is registered.
  TDialog(TWindow* parent, const std::string& templateName);
  ~TDialog() override;

  // Answers the code the dialog ended with (IDOK, IDCANCEL ...).
  virtual int Execute();
  void Create() override;
  // For modal hosts: makes the dialog as a modal one (EvInitDialog included) without running a loop.
  void CreateModal();
  bool IsModal() const { return modal_; }
  int GetModalResult() const { return modalResult_; }
  // A modal dialog keeps returnValue as its result and ends its loop.
  void Destroy(int returnValue = 0) override;

  const TDialogTemplate& GetTemplate() const { return template_; }
  // The widget of the template control with that id; null when there is none or no window.
  QWidget* GetControlWidget(int id) const;
  // For template controls without an object; a multi-line edit's lines end with CR LF.
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;

  const char* GetClassName() const override { return "TDialog"; }
  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // Runs SetupWindow (which binds the control objects); true lets the system give the first control the focus.
  virtual bool EvInitDialog(HWND focus);
  virtual void CmOk();
  virtual void CmCancel();
  void EvClose() override;
  void EvKeyDown(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
  // Moves and stretches the anchored controls; a derived dialog's EvSize calls it before placing its own.
  void EvSize(uint32_t sizeType, const TSize& size) override;
  TResult DefWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  void PerformSetup() override;
  bool IsPopup() const override;

 private:
  struct Impl;

  void RecordAnchors();

  TDialogTemplate template_;
  std::unique_ptr<Impl> impl_;
  bool modal_ = false;
  int modalResult_ = 0;
};
