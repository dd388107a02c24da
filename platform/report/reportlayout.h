#pragma once
#include "platform/report/barcode.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Layouts of printed documents, written in code. All lengths are millimetres; element
// places are relative to their band (or to the page's printable area for elements on
// the page itself).

struct TReportFont
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum TReportFrameSide { rfNone = 0, rfLeft = 1, rfTop = 2, rfRight = 4, rfBottom = 8, rfAll = 15 };

enum class TReportElementKind { Text, Image, Barcode, Line, Box };

struct TReportElement
{
    TReportElementKind kind = TReportElementKind::Text;
    QString name;
    QRectF rect;
    bool visible = true;

    // Text, and the barcode's text: a template whose tokens in square brackets are
    // replaced (see reportengine.h); plain, when set so, prints as it is.
    QString text;
    bool plain = false;
    TReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    // Grows downwards to fit its text (and grows its band when the band stretches).
    bool stretch = false;
    // The width follows the text, keeping the side the alignment names.
    bool autoWidth = false;
    QString displayFormat;
    int frame = rfNone;
    double frameWidth = 0.2;
    QColor fill; // invalid: none
    QColor color = Qt::black;

    QImage image;                                   // Image
    TBarcodeType barcodeType = TBarcodeType::Code128A; // Barcode
    bool barcodeShowText = false;
};

enum class TBandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    Footer,
    ReportSummary,
    PageFooter,
};

struct TReportBand
{
    TBandKind kind = TBandKind::MasterData;
    QString name;
    double height = 5;
    bool stretch = false;
    // A data band with its details (a group header with its group) moves whole to the
    // next page when it does not fit, unless it would not fit on an empty page either.
    bool keepTogether = false;
    bool printOnFirstPage = true;
    // The summary ends at the foot of the last page.
    bool alignToBottom = false;
    bool visible = true;
    // A data band's header printed again at the top of each further page of its rows.
    bool reprintOnNewPage = false;
    std::vector<TReportElement> elements;

    TReportElement *Find(const QString &name);
};

struct TReportGroup
{
    QString field; // a new group starts where this field's value changes
    bool startNewPage = false;
    std::unique_ptr<TReportBand> header;
    std::unique_ptr<TReportBand> footer;
};

// A data band over a dataset with its header, footer, groups and detail bands.
struct TReportDataBand
{
    QString dataSet;
    TReportBand band;
    std::unique_ptr<TReportBand> header;
    std::unique_ptr<TReportBand> footer;
    std::vector<TReportGroup> groups;
    std::vector<std::unique_ptr<TReportDataBand>> details;
};

struct TReportPage
{
    QString name;
    double widthMm = 210;
    double heightMm = 297;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    bool visible = true;

    std::unique_ptr<TReportBand> reportTitle, pageHeader, columnHeader, reportSummary, pageFooter;
    std::vector<std::unique_ptr<TReportDataBand>> dataBands; // printed one after the other
    // Elements on the page itself, in the printable area's coordinates, on every page.
    TReportBand overlay;

    // The paper as it lies: width and height swapped when landscape.
    double PaperWidth() const { return landscape ? heightMm : widthMm; }
    double PaperHeight() const { return landscape ? widthMm : heightMm; }
    double PrintableWidth() const { return PaperWidth() - marginLeft - marginRight; }
};

class TReportLayout
{
public:
    explicit TReportLayout(QString name = QString()) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    std::vector<std::unique_ptr<TReportPage>> pages;

    // Run-time access by name (without case): elements, bands, pages. Raises
    // "Report element NAME not found" / "Report band NAME not found" / "Report page...".
    TReportElement &Element(const QString &name);
    TReportElement *FindElement(const QString &name);
    TReportBand &Band(const QString &name);
    TReportBand *FindBand(const QString &name);
    TReportPage &Page(const QString &name);
    // Sets an element's text as data: printed as it is, never read as a template.
    void SetText(const QString &element, const QString &text);
    void SetVisible(const QString &element, bool visible) { Element(element).visible = visible; }

    // Every band of the layout, for walks.
    void ForEachBand(const std::function<void(TReportBand &)> &fn);

private:
    QString m_name;
};

// Builders: a small fluent way to write layouts.
class TElementBuilder
{
public:
    explicit TElementBuilder(TReportElement &e) : m_e(e) {}
    TElementBuilder &Name(const QString &n) { m_e.name = n; return *this; }
    TElementBuilder &Font(double pt, bool bold = false, const QString &family = QStringLiteral("Arial"))
    {
        m_e.font.pointSize = pt;
        m_e.font.bold = bold;
        m_e.font.family = family;
        return *this;
    }
    TElementBuilder &Bold(bool on = true) { m_e.font.bold = on; return *this; }
    TElementBuilder &Align(Qt::Alignment a) { m_e.alignment = a; return *this; }
    TElementBuilder &Right() { m_e.alignment = Qt::AlignRight | Qt::AlignTop; return *this; }
    TElementBuilder &Center() { m_e.alignment = Qt::AlignHCenter | Qt::AlignTop; return *this; }
    TElementBuilder &Wrap(bool on) { m_e.wordWrap = on; return *this; }
    TElementBuilder &Stretch(bool on = true) { m_e.stretch = on; return *this; }
    TElementBuilder &AutoWidth(bool on = true) { m_e.autoWidth = on; return *this; }
    TElementBuilder &Format(const QString &f) { m_e.displayFormat = f; return *this; }
    TElementBuilder &Frame(int sides = rfAll, double width = 0.2) { m_e.frame = sides; m_e.frameWidth = width; return *this; }
    TElementBuilder &Fill(const QColor &c) { m_e.fill = c; return *this; }
    TElementBuilder &Color(const QColor &c) { m_e.color = c; return *this; }
    TElementBuilder &Visible(bool on) { m_e.visible = on; return *this; }
    TElementBuilder &ShowText(bool on = true) { m_e.barcodeShowText = on; return *this; }
    TReportElement &Get() { return m_e; }

private:
    TReportElement &m_e;
};

class TBandBuilder
{
public:
    explicit TBandBuilder(TReportBand &b) : m_b(b) {}
    TBandBuilder &Name(const QString &n) { m_b.name = n; return *this; }
    TBandBuilder &Stretch(bool on = true) { m_b.stretch = on; return *this; }
    TBandBuilder &KeepTogether(bool on = true) { m_b.keepTogether = on; return *this; }
    TBandBuilder &PrintOnFirstPage(bool on) { m_b.printOnFirstPage = on; return *this; }
    TBandBuilder &AlignToBottom(bool on = true) { m_b.alignToBottom = on; return *this; }
    TBandBuilder &Visible(bool on) { m_b.visible = on; return *this; }
    TBandBuilder &ReprintOnNewPage(bool on = true) { m_b.reprintOnNewPage = on; return *this; }

    TElementBuilder Text(double left, double top, double width, double height, const QString &text);
    TElementBuilder Image(double left, double top, double width, double height, const QImage &image);
    TElementBuilder Barcode(double left, double top, double width, double height, TBarcodeType type, const QString &text);
    TElementBuilder Line(double x1, double y1, double x2, double y2, double width = 0.2);
    TElementBuilder Box(double left, double top, double width, double height);
    TReportBand &Get() { return m_b; }

private:
    TReportBand &m_b;
};

class TDataBandBuilder
{
public:
    explicit TDataBandBuilder(TReportDataBand &d) : m_d(d) {}
    TBandBuilder Band() { return TBandBuilder(m_d.band); }
    TBandBuilder Header(double height);
    TBandBuilder Footer(double height);
    // Groups nest in the order added (the first is the outermost).
    TBandBuilder GroupHeader(const QString &field, double height, bool startNewPage = false);
    TBandBuilder GroupFooter(double height); // of the last group added
    TDataBandBuilder Detail(const QString &dataSet, double height);
    TReportDataBand &Get() { return m_d; }

private:
    TReportDataBand &m_d;
};

class TPageBuilder
{
public:
    explicit TPageBuilder(TReportPage &p) : m_p(p) {}
    TPageBuilder &Name(const QString &n) { m_p.name = n; return *this; }
    TPageBuilder &Margins(double left, double top, double right, double bottom);
    TPageBuilder &Visible(bool on) { m_p.visible = on; return *this; }

    TBandBuilder ReportTitle(double height);
    TBandBuilder PageHeader(double height);
    TBandBuilder ColumnHeader(double height);
    TBandBuilder ReportSummary(double height);
    TBandBuilder PageFooter(double height);
    TDataBandBuilder MasterData(const QString &dataSet, double height);
    // Elements on the page itself (no band), in the printable area's coordinates.
    TBandBuilder Elements();
    TReportPage &Get() { return m_p; }

private:
    TReportPage &m_p;
};

// A page; width and height are given upright (portrait), landscape turns the paper.
TPageBuilder AddPage(TReportLayout &layout, double widthMm, double heightMm, bool landscape);
inline TPageBuilder AddA4Page(TReportLayout &layout, bool landscape = false) { return AddPage(layout, 210, 297, landscape); }

// A document form's layouts by name, compared without case.
class TReportLayoutRegistry
{
public:
    using Builder = std::function<void(TReportLayout &)>;
    void Register(const QString &name, Builder builder);
    bool Contains(const QString &name) const;
    // A fresh layout, named as registered; null for an unknown name.
    std::unique_ptr<TReportLayout> Create(const QString &name) const;
    // The registered spelling of a name; empty when unknown.
    QString RegisteredName(const QString &name) const;
    QStringList Names() const;

private:
    std::map<QString, std::pair<QString, Builder>> m_builders; // upper-case name -> (name, builder)
};
