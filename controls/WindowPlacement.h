#pragma once

#include "core/settings.h"

class QWidget;

// The settings file keeps a window's place as the top-left corner of its frame and its size
// as the window's own (menu bar and client area, no window-manager frame), at the layout's
// scale of 1. The frame is the window manager's, drawn only once the window is mapped and
// absent without one; leaving it out of the size is what lets the same file restore the same
// window at every start, with a window manager or without, at any scale.
FormGeometry SavedGeometryOf(const QWidget* window, double scale);

// Gives the window the saved size times `scale` (as its fixed size) and puts its frame's
// top-left corner at the saved place, frame or no frame.
void RestoreGeometry(QWidget* window, const FormGeometry& g, double scale);
