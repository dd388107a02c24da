#pragma once
#include <QDialog>

#include <functional>

// Acts on the next modal dialog once it is up and ends it if the action did
// not, so a test never waits on a modal window.
void answerModal(std::function<void(QDialog *)> act);
