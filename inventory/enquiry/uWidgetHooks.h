#pragma once
#include <QObject>

// "nn:ss.zzz" of an elapsed time.
QString ElapsedText(qint64 milliseconds);
