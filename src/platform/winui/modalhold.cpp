#include "winui/modalhold.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace win {
namespace {

bool ChainReaches(QWindow* from, const QWindow* target) {
  for (QWindow* w = from; w; w = w->transientParent() ? w->transientParent() : w->parent())
    if (w == target) return true;
  return false;
}

class ModalHold : public QObject {
 public:
  void Set(QWidget* window, ModalHoldFn hold) {
    if (held_ && !open_.empty() && hold_) hold_(false);
    open_.clear();
    held_ = window;
    hold_ = std::move(hold);
    if (held_ && hold_) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
  }
  int Count() const { return static_cast<int>(open_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (e->type() == QEvent::Show) OnShow(w);
      else if (!e->spontaneous()) Forget(w);  // a minimised dialog is still open
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  struct Open {
    QPointer<QWidget> widget;
    Qt::WindowModality modality;
  };

  // The window is about to be shown (its native window exists, Qt's
  // modality is taken when it becomes visible, just after this).
  void OnShow(QWidget* w) {
    if (!w->isWindow() || w->windowModality() == Qt::NonModal || w == held_) return;
    if (!held_ || !held_->isVisible() || !hold_) return;
    if (std::any_of(open_.begin(), open_.end(), [w](const Open& o) { return o.widget == w; })) return;
    QWindow* handle = w->windowHandle();
    if (!handle) return;
    const Qt::WindowModality was = w->windowModality();
    // Modal to its own chain: the dialog it came from stays blocked, the held window does not.
    QWindow* heldHandle = held_->windowHandle();
    if (heldHandle && ChainReaches(handle->transientParent(), heldHandle)) {
      QWidget* inner = open_.empty() ? nullptr : open_.back().widget.data();
      handle->setTransientParent(inner ? inner->windowHandle() : nullptr);
    }
    w->setWindowModality(Qt::WindowModal);
    handle->setModality(Qt::WindowModal);  // the widget's flag reaches its window only when it changes
    open_.push_back({w, was});
    connect(w, &QObject::destroyed, this, [this, w] { Forget(w, false); });
    if (open_.size() == 1) hold_(true);
    // A dialog whose owner lies in the held window was disabled with it.
    if (!w->isEnabled() && !w->testAttribute(Qt::WA_ForceDisabled)) w->setEnabled(true);
  }

  // The window went (hidden, or destroyed: `alive` false). The dead go too.
  void Forget(QWidget* w, bool alive = true) {
    if (open_.empty()) return;
    for (const Open& o : open_) {
      if (alive && o.widget == w) {
        disconnect(w, &QObject::destroyed, this, nullptr);
        // Back to the modality it asked for (exec() sets its own again when it ends).
        if (w->windowModality() == Qt::WindowModal && o.modality != Qt::WindowModal) {
          w->setWindowModality(o.modality);
          if (QWindow* handle = w->windowHandle()) handle->setModality(o.modality);
        }
      }
    }
    open_.erase(std::remove_if(open_.begin(), open_.end(),
                               [w, alive](const Open& o) { return !o.widget || (alive && o.widget == w); }),
                open_.end());
    if (open_.empty() && hold_) hold_(false);
  }

  QPointer<QWidget> held_;
  ModalHoldFn hold_;
  std::vector<Open> open_;
};

ModalHold& Instance() {
  static auto* hold = new ModalHold;  // lives as long as the program
  return *hold;
}

}  // namespace

void SetModalHold(QWidget* window, ModalHoldFn hold) { Instance().Set(window, std::move(hold)); }
int HeldModalCount() { return Instance().Count(); }

}  // namespace win
