// The skin gallery: one window with every skinned control in its states, so
// that the look can be judged by eye (tools/skingallery, and the screenshot
// its test writes to the build folder's test-output/skingallery.png).
#pragma once

class QWidget;

QWidget* BuildSkinGallery(QWidget* parent = nullptr);
