#pragma once
// The run of a benchmark binary that builds widgets: offscreen unless a platform is
// chosen, one QApplication for the whole run, the benchmarks interleaved and reported
// through the median reporter (whose figures main works out afterwards).
#include "benchmedians.h"

#include <QApplication>
#include <QtGlobal>

struct TOffscreenUnlessChosen
{
    TOffscreenUnlessChosen()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

struct TQtBenchRun : private TOffscreenUnlessChosen
{
    TQtBenchRun(int &argc, char **argv) : App(argc, argv)
    {
        InitializeInterleaved(argc, argv);
        benchmark::RunSpecifiedBenchmarks(&Reporter);
    }

    QApplication App;
    TMedianReporter Reporter;
};
