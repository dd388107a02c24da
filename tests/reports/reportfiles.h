#pragma once
// The report writer's files go to a private folder and nothing opens; the paths that
// would have opened are kept in order.
#include "reports/workbook/uFlexCel.h"
#include "xlsxread.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

class ReportFiles
{
public:
    ReportFiles() : m_oldTemp(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", m_dir.path().toUtf8());
        m_old = SetWorkbookOpener([this](const QString &path) { opened.append(path); });
    }
    ~ReportFiles()
    {
        SetWorkbookOpener(m_old);
        if (m_oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }
    ReportFiles(const ReportFiles &) = delete;
    ReportFiles &operator=(const ReportFiles &) = delete;

    XlsxFile last() const { return XlsxFile(opened.value(opened.size() - 1)); }
    QString lastPath() const { return opened.value(opened.size() - 1); }
    QStringList opened;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTemp;
    TWorkbookOpener m_old;
};
