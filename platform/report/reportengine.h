#pragma once
#include "platform/report/reportdataset.h"
#include "platform/report/reportlayout.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

// What a prepared report holds: pages of placed items, in millimetres from the paper's
// top-left corner. Painting (reportoutput.h) and the tests read only this.
enum class TRenderedKind { Text, Image, Bars, Line, Box };

struct TRenderedItem
{
    TRenderedKind kind = TRenderedKind::Text;
    QString name;
    QRectF rect;
    QString text; // Text: what prints; Bars: the encoded text
    TReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    int frame = rfNone;
    double frameWidth = 0.2;
    QColor fill;
    QColor color = Qt::black;
    QImage image;
    std::vector<QRectF> bars; // Bars: each dark bar
};

struct TRenderedPage
{
    double widthMm = 210;  // as the paper lies
    double heightMm = 297;
    bool landscape = false;
    std::vector<TRenderedItem> items;

    // The texts of the page's text items, top to bottom as placed.
    QStringList Texts() const;
    // The first item of that element name (without case); null when none.
    const TRenderedItem *Find(const QString &name) const;
};

struct TRenderedReport
{
    std::vector<TRenderedPage> pages;
    int PageCount() const { return int(pages.size()); }
    // One line per item, pages headed "Page N": for tests and for looking at a layout.
    QString Dump() const;
};

// Prepares a layout over datasets. Template tokens in square brackets:
//   [Dataset.FIELD]   the field of that dataset's current row in its own band, its first
//                     row elsewhere
//   [FIELD]           a variable, else the field of a dataset being printed (innermost
//                     first)
//   [Var]             a variable (SetVariable, or the value handler)
//   [PAGE#] [TOTALPAGES#] [DATE] [TIME]; [PAGE#:2] [TOTALPAGES#:2] padded with zeros
//   [SUM(FIELD)] [SUM(Dataset.FIELD, Band)] [COUNT(Band)]   over the rows printed in the
//                     scope of the band that prints them: a data band's footer its run, a
//                     group footer its group, the page footer its page, the summary all;
//                     without a band, the data band the footer belongs to (the page's
//                     first data band for the summary and the page footer)
// A value is inserted as plain text and never read again as a template. A number or
// date takes the element's display format. A token that names nothing fails the run.
class TReportEngine
{
public:
    explicit TReportEngine(const TReportLayout &layout) : m_layout(layout) {}

    // The datasets the layout names, by their names (without case); not owned.
    void AddDataSet(const TReportDataSet *dataSet);
    void SetVariable(const QString &name, const QVariant &value);
    // Asked for a variable not set with SetVariable; returns true when it knows it.
    std::function<bool(const QString &name, QVariant &value)> OnGetValue;

    // Two passes: the first counts the pages for [TOTALPAGES#]. Raises Exception with
    // the reason (an unknown field or dataset, a barcode text out of its symbology).
    TRenderedReport Prepare();

private:
    const TReportLayout &m_layout;
    QHash<QString, const TReportDataSet *> m_dataSets; // upper-case name
    QHash<QString, QVariant> m_variables;              // upper-case name
};

// The measures the engine lays text out by: fonts at 720 dots per inch.
constexpr double kReportDpi = 720.0;
inline double ReportMmToDots(double mm) { return mm * kReportDpi / 25.4; }
inline double ReportDotsToMm(double dots) { return dots * 25.4 / kReportDpi; }
// The room a text takes as the engine lays it out: its height at a width, and the width
// of its longest line.
double ReportTextHeight(const TReportFont &font, const QString &text, double widthMm, bool wordWrap);
double ReportTextWidth(const TReportFont &font, const QString &text);
// The font a layout font prints with ("Arial" prints as Liberation Sans).
QFont ReportQFont(const TReportFont &font);
QString ReportFontFamily(const QString &family);
// The placeholder logo of the layouts.
QImage ReportLogo();
