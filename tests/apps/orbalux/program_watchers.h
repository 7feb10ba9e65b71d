// What the scenario runner watches while the program runs: whether the message loop is idle between two of the
// user's actions, which boxes, dialogs and progress windows a command showed, and the toolkit's warnings.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace scenario {

// Whether the message loop went idle (was about to wait for events) and has delivered nothing since but the
// ticks of the scenario's timer: the program is then between two of the user's actions, not inside one of its own
// handlers that happens to let events through.
class TIdleWatch : public QObject {
 public:
  explicit TIdleWatch(const QObject& ticks);
  ~TIdleWatch() override;
  TIdleWatch(const TIdleWatch&) = delete;
  TIdleWatch& operator=(const TIdleWatch&) = delete;

  bool IsIdle() const { return idle_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QObject& ticks_;
  bool idle_ = false;
};

// The top-level windows other than the frame and pop-up menus shown while it lives (boxes, dialogs, progress
// windows).
class TShownWindows : public QObject {
 public:
  explicit TShownWindows(const QWidget* frame);
  ~TShownWindows() override;
  TShownWindows(const TShownWindows&) = delete;
  TShownWindows& operator=(const TShownWindows&) = delete;

  bool Any() const { return !shown_.empty(); }
  // The first one's title as it was last seen (a window may get its title after it shows).
  std::string FirstTitle() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QWidget* frame_;
  std::vector<std::pair<QPointer<QWidget>, std::string>> shown_;
};

// The toolkit's warnings while it lives, as the toolkit's message handler hears them (on any thread), but for what
// the offscreen platform says it cannot do. Every message still reaches the handler installed before.
class TToolkitWarnings {
 public:
  TToolkitWarnings();
  ~TToolkitWarnings();
  TToolkitWarnings(const TToolkitWarnings&) = delete;
  TToolkitWarnings& operator=(const TToolkitWarnings&) = delete;

  // Each warning once, in the order first heard, with how often it came.
  std::vector<std::pair<std::string, int>> Heard() const;

 private:
  static TToolkitWarnings*& Current();
  static void Note(QtMsgType type, const QMessageLogContext& context, const QString& message);

  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, int>> heard_;
};

}  // namespace scenario
