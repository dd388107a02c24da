#pragma once
#include "platform/report/reportengine.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// What a test's documents show and print, for the lifetime of the object: the previews
// are caught instead of shown, and the print jobs go to PDF files ("job1.pdf", ...) in a
// folder of its own, with the job count reset.
class ScopedDocumentCapture
{
public:
    ScopedDocumentCapture();
    ~ScopedDocumentCapture();
    ScopedDocumentCapture(const ScopedDocumentCapture &) = delete;
    ScopedDocumentCapture &operator=(const ScopedDocumentCapture &) = delete;

    std::vector<TRenderedReport> shown;
    QStringList files; // the PDF file names the previews proposed

    // The path of a print job's file in the folder.
    QString job(int number) const;
    // The print jobs' first pages in job order: "L" landscape, "P" portrait, "?" unreadable.
    QString orientations() const;
    // The texts of the named element (without case) on every page of a shown report, the
    // last by default.
    QStringList texts(const char *element, int report = -1) const;

private:
    QTemporaryDir FFolder;
};
