#pragma once

class QWidget;

// The window a dialog or message box belongs over: the modal window in front, else the
// active window; nullptr when there is none.
QWidget *DialogOwner();

// Centres a top-level window over its owner's window (over the owner's screen, or the
// primary one, when there is no owner), kept inside that screen's free area. Call it
// before the window is first shown, or from its first show event.
void PlaceOver(QWidget *window, QWidget *owner);
