#pragma once

class QApplication;
class QWidget;

// The width a dialog needs so that its caption shows whole in the title bar: the
// caption's width and room for the window's icon and buttons.
int TitleFitWidth(const QWidget *window);

// Every dialog and modal window the application shows opens at least as wide as
// TitleFitWidth; a window shown maximised, or already wide enough, is left alone.
void FitWindowsToTheirTitles(QApplication &app);
