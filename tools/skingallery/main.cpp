// skingallery: shows every skinned control in its states in one window.
//   skingallery              open the window
//   skingallery out.png      save a picture of it and quit (works offscreen)
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "gallery.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget* gallery = BuildSkinGallery();
  if (argc > 1) {
    gallery->show();
    QApplication::setActiveWindow(gallery);
    gallery->setFocus();
    const bool ok = gallery->grab().save(QString::fromLocal8Bit(argv[1]));
    delete gallery;
    return ok ? 0 : 1;
  }
  gallery->show();
  gallery->setFocus();
  const int rc = app.exec();
  delete gallery;
  return rc;
}
