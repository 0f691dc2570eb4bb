// Helpers of the debugging-report tests: the page opened from the device's
// "Debugging report" entry, its steps filled in, pictures made, and the
// written report and workbook read back by an independent reader
// (python-docx, openpyxl).
#pragma once

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>

#include "mainframe.h"
#include "page_report.h"
#include "pages.h"
#include "projproc.h"
#include "winui/filedlg.h"
#include "zelkcontrols/zelkedit.h"

namespace reporttest {

inline CPage_2* OpenReportPage(CMainFrame* frame) {
  FunctionList* entry = nullptr;
  if (CProjProc::Instance()->GetDeviceFunctionsAtName("Debugging report", entry) != 1) return nullptr;
  if (!entry || entry->empty() || CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
  // The entry knows its page (the active frame may still be another page's while the device's home page starts).
  if (auto* page = dynamic_cast<CPage_2*>(entry->front()->pPage)) return page;
  CChildFrame* f = frame->PageArea()->ActiveFrame();
  return f ? dynamic_cast<CPage_2*>(f->View()) : nullptr;
}

// Types a text into every edit of a step: "<prefix> <pair>".
inline void FillStep(CReportStep* step, const QString& prefix) {
  int k = 0;
  for (const stIStaticAndIEdit& p : step->EditPairs()) p.edit->SetWindowText(prefix + u' ' + QString::number(k++));
}

// Fills the three steps and moves to the third.
inline void FillAllSteps(CPage_2* page) {
  FillStep(page->Step1(), "Job");
  FillStep(page->Step2(), "Work");
  FillStep(page->Step3(), "End");
  page->OnStepNext();
  page->OnStepNext();
}

// A picture of w x h in the format of the path's extension, with a pattern of its own.
inline QString MakePicture(const QString& path, int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor((seed * 37) % 256, (seed * 91) % 256, (seed * 53) % 256));
  QPainter p(&img);
  p.drawText(10, 20, QString::number(seed));
  p.end();
  EXPECT_TRUE(img.save(path)) << path.toStdString();
  return path;
}

inline QString OutputFolder() {
  const QString dir = QStringLiteral(ZELK_TEST_OUTPUT_DIR);
  QDir().mkpath(dir);
  return dir;
}

// Runs the reader on the file; the JSON it printed (empty with a failure when it failed).
inline QJsonObject Read(const char* kind, const QString& path) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZELK_REPORT_READER), QString::fromLatin1(kind), path});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "reader failed on " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QString Sha256(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

inline QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts of the body's blocks: a paragraph's text (empty ones left out), a
// table's rows joined (cells by " | ", rows by " / ").
inline QStringList BodyTexts(const QJsonObject& doc) {
  QStringList out;
  for (const QJsonValue& v : doc["body"].toArray()) {
    const QJsonObject b = v.toObject();
    if (b["kind"].toString() == "p") {
      if (!b["text"].toString().isEmpty()) out << b["text"].toString();
    } else {
      QStringList rows;
      for (const QJsonValue& r : b["rows"].toArray()) {
        QStringList cells;
        for (const QJsonValue& c : r.toArray()) cells << c.toString();
        rows << cells.join(" | ");
      }
      out << "<table> " + rows.join(" / ");
    }
  }
  return out;
}

}  // namespace reporttest
