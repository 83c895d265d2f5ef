#pragma once

#include <string>

class QWidget;

// Texts carry CR LF line breaks as stored; these show them as line breaks on screen.
void ShowInformationBox(QWidget* parent, const std::string& text);
void ShowErrorReport(QWidget* parent, const std::string& text);

// Places a top-level window at the centre of the primary screen by its outer size, frame
// included: again once the window manager has drawn the frame.
void CenterOnScreen(QWidget* window);
