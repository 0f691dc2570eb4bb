// CTextCopies: many copies of one QString made with one update of its
// reference count.
//
// Every QString copy updates the shared text's reference count with an atomic
// operation. Loading a parameter set gives the same few texts (group numbers,
// units, option texts, the attribute texts) to thousands of records, and on a
// thread with many stores in flight each atomic operation waits for all of
// them: together they cost a large part of the load. A CTextCopies takes the
// references it is to hand out in one update and hands each out as a plain
// copy of the pointer; the copies are ordinary QStrings in every other way.
#pragma once

#include <QString>
#include <utility>

class CTextCopies {
 public:
  CTextCopies() = default;
  // Takes `count` references to `text` for Next to hand out (none for a null text).
  CTextCopies(const QString& text, qsizetype count) : text_(text) {
    if (QArrayData* d = text_.data_ptr().d_ptr(); d && count > 0) {
      d->ref_.fetchAndAddRelaxed(static_cast<int>(count));
      left_ = count;
    }
  }
  CTextCopies(CTextCopies&& o) noexcept : text_(std::move(o.text_)), left_(std::exchange(o.left_, 0)) {}
  CTextCopies& operator=(CTextCopies&& o) noexcept {
    if (this != &o) {
      GiveBack();
      text_ = std::move(o.text_);
      left_ = std::exchange(o.left_, 0);
    }
    return *this;
  }
  CTextCopies(const CTextCopies&) = delete;
  CTextCopies& operator=(const CTextCopies&) = delete;
  ~CTextCopies() { GiveBack(); }

  // A copy of the text: one of the references taken, or, once they are spent,
  // an ordinary copy.
  QString Next() {
    if (left_ == 0) return text_;
    --left_;
    QStringPrivate& d = text_.data_ptr();
    return QString(QStringPrivate(d.d_ptr(), d.data(), d.size));
  }

 private:
  // Returns the references not handed out. text_ holds one of its own, so the
  // count never reaches zero here.
  void GiveBack() {
    if (left_ > 0) text_.data_ptr().d_ptr()->ref_.fetchAndSubRelaxed(static_cast<int>(left_));
    left_ = 0;
  }

  QString text_;
  qsizetype left_ = 0;
};
