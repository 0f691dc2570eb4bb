/*
 * Holds the size rules of CFlyPageHost: PrepareCreate reserves LeastSize as extent and minimum,
 * and HostRect never returns less.
 */
#include "page_shearsync.h"

#include <algorithm>

#include "shearsync/flypage.h"

template <class Ops>
QRect CFlyPageHost<Ops>::HostRect() const {
  QRect r = this->rect();
  const QSize least = shearsync::CFlyPageBase::LeastSize();
  r.setWidth(std::max(r.width(), least.width()));
  r.setHeight(std::max(r.height(), least.height()));
  return r;
}

template <class Ops>
bool CFlyPageHost<Ops>::PrepareCreate() {
  const QSize least = shearsync::CFlyPageBase::LeastSize();
  this->SetPageExtent(least.width(), least.height());
  this->setMinimumSize(least);
  return true;
}

// The template bodies are defined here, so each Ops type needs its instantiation.
template class CFlyPageHost<FlyingShearOps>;
template class CFlyPageHost<FlyingSawOps>;
