// The drawn symbols of a flow page: join lines, switches, contactors,
// frames and joints, and the process and sample symbols of the
// demonstration page. Their states come from the codes bound to them.
#pragma once

#include <QImage>

#include "flowelem.h"

class CJoinLine : public CFlowElem {
 public:
  // Line flags by style.
  static constexpr int kInsideFrame = 1, kDashed = 2, kStartArrow = 4, kEndArrow = 8;
  CJoinLine(const QRect& rc, int id, int style);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void InitPen() override;
  void InitBrush() override;
  int Flags() const { return flags_; }

 private:
  void Arrow(CFlowDC* dc, QPoint tip, QPoint ref);
  int style_;
  int flags_;
};

class CSingleSwitch : public CFlowElem {
 public:
  CSingleSwitch(const QRect& rc, int id, bool mirrored);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void CalcLinkPoints() override;
  void InitBrush() override;

 private:
  bool mirrored_;
};

class CMutiSwitch : public CFlowElem {
 public:
  CMutiSwitch(const QRect& rc, int id, bool mirrored, int positions);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void CalcLinkPoints() override;
  void InitBrush() override;
  int Positions() const { return positions_; }

 private:
  bool mirrored_;
  int positions_;
  int badIndex_ = -1;  // the last out-of-range index logged
};

class CContactor : public CFlowElem {
 public:
  CContactor(const QRect& rc, int id, int style);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void CalcLinkPoints() override;
  void InitBrush() override;

 private:
  int style_;
};

class CRectFra : public CFlowElem {
 public:
  CRectFra(const QRect& rc, int id, int style);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  int GetStyle() const override { return style_; }
  void InitPen() override;
  void InitBrush() override;

 private:
  int style_;
  QImage picture_;
  bool pictureTried_ = false;
};

class CJoint : public CFlowElem {
 public:
  CJoint(const QRect& rc, int id, int style);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void CalcLinkPoints() override;

 private:
  int style_;
};

// A process step: a triangle pointing right with a box in its left half.
// A click says so in a message box.
class CProcess : public CFlowElem {
 public:
  CProcess(const QRect& rc, int id, int style);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void OnClick(QWidget* wnd) override;
  void CalcLinkPoints() override;

 private:
  int style_;
};

// A sample point: its text fields one below the other and a lead line ending
// in a small circle. Style 0 writes in the left half and leads right, 2 in
// the right half and leads left, 1 writes from the top and leads down, 3
// writes upwards from the bottom and leads up from it.
class CSample : public CFlowElem {
 public:
  CSample(const QRect& rc, int id, int style);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void CalcLinkPoints() override {}  // nothing joins a sample point
  void InitBrush() override;

 private:
  int style_;
};

// The middles of the left and right edges.
void AddSideLinkPoints(CFlowElem& e, std::vector<QPoint>& out);
