/*
 * Builds report layouts in code, finds their parts by name and keeps a registry of layout
 * builders. AddPage starts a page, and the builder objects it leads to fill the layout's own
 * pages, bands and elements in place. Band and element lookups share the walk in ForEachBand, so
 * its order decides which of several equal names is found. The registry stores functions, not
 * layouts, and runs one on a new layout for each Create, so a caller can change its copy freely.
 */
#include "platform/report/reportlayout.h"

#include "platform/exception.h"

// Ignores case and returns the first match in the order the elements were added, or null.
TReportElement *TReportBand::Find(const QString &n)
{
    for (auto &e : elements)
        if (e.name.compare(n, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

namespace {

// Visits a data band and everything nested in it. This is not printing order: both bands of a
// group come before the data row, so a name used in a group footer and in the row is found in the
// footer.
void forEachDataBand(TReportDataBand &d, const std::function<void(TReportBand &)> &fn)
{
    if (d.header)
        fn(*d.header);
    for (auto &g : d.groups) {
        // A group can have a header without a footer, so each is tested by itself.
        if (g.header)
            fn(*g.header);
        if (g.footer)
            fn(*g.footer);
    }
    fn(d.band);
    // Details are data bands too, so the recursion reaches details of details at any depth.
    for (auto &det : d.details)
        forEachDataBand(*det, fn);
    if (d.footer)
        fn(*d.footer);
}

} // namespace

void TReportLayout::ForEachBand(const std::function<void(TReportBand &)> &fn)
{
    for (auto &p : pages) {
        // The overlay is part of the page and needs no null test; coming first, its elements win
        // over equal names in the page's bands.
        fn(p->overlay);
        // A band that was never set up is a null pointer and is skipped.
        for (auto *b : {p->reportTitle.get(), p->pageHeader.get(), p->columnHeader.get()})
            if (b)
                fn(*b);
        for (auto &d : p->dataBands)
            forEachDataBand(*d, fn);
        for (auto *b : {p->reportSummary.get(), p->pageFooter.get()})
            if (b)
                fn(*b);
    }
}

TReportElement *TReportLayout::FindElement(const QString &name)
{
    TReportElement *found = nullptr;
    ForEachBand([&](TReportBand &b) {
        // The walk can't be stopped early, so this test keeps the first match from being
        // overwritten by later bands.
        if (!found)
            found = b.Find(name);
    });
    return found;
}

// For callers that need the element to exist: raises Exception where FindElement returns null.
TReportElement &TReportLayout::Element(const QString &name)
{
    if (auto *e = FindElement(name))
        return *e;
    throw Exception(QStringLiteral("Report element %1 not found").arg(name));
}

TReportBand *TReportLayout::FindBand(const QString &name)
{
    TReportBand *found = nullptr;
    ForEachBand([&](TReportBand &b) {
        // Unnamed bands are passed over, so an empty name finds nothing instead of the first band
        // without one.
        if (!found && !b.name.isEmpty() && b.name.compare(name, Qt::CaseInsensitive) == 0)
            found = &b;
    });
    return found;
}

TReportBand &TReportLayout::Band(const QString &name)
{
    if (auto *b = FindBand(name))
        return *b;
    throw Exception(QStringLiteral("Report band %1 not found").arg(name));
}

TReportPage &TReportLayout::Page(const QString &name)
{
    for (auto &p : pages)
        if (p->name.compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    throw Exception(QStringLiteral("Report page %1 not found").arg(name));
}

void TReportLayout::SetText(const QString &element, const QString &text)
{
    // An unknown name raises here, before anything has changed.
    TReportElement &e = Element(element);
    e.text = text;
    // Sets this text apart from those put in by the builders' Text and Barcode, which leave the
    // flag alone.
    e.plain = true;
}

// Builders

namespace {

// Appends, so elements stay in the order of the calls; callers then fill in what is particular to
// their kind.
TElementBuilder addElement(TReportBand &b, TReportElementKind kind, const QRectF &r)
{
    b.elements.emplace_back();
    TReportElement &e = b.elements.back();
    e.kind = kind;
    e.rect = r;
    return TElementBuilder(e);
}

TBandBuilder setBand(std::unique_ptr<TReportBand> &slot, TBandKind kind, double height)
{
    // Setting the same band twice destroys the first with its elements, so a builder still held
    // for it must not be used again.
    slot = std::make_unique<TReportBand>();
    slot->kind = kind;
    slot->height = height;
    return TBandBuilder(*slot);
}

} // namespace

TElementBuilder TBandBuilder::Text(double left, double top, double width, double height, const QString &text)
{
    auto b = addElement(m_b, TReportElementKind::Text, QRectF(left, top, width, height));
    b.Get().text = text;
    return b;
}

TElementBuilder TBandBuilder::Image(double left, double top, double width, double height, const QImage &image)
{
    auto b = addElement(m_b, TReportElementKind::Image, QRectF(left, top, width, height));
    b.Get().image = image;
    return b;
}

TElementBuilder TBandBuilder::Barcode(double left, double top, double width, double height, TBarcodeType type,
                                      const QString &text)
{
    auto b = addElement(m_b, TReportElementKind::Barcode, QRectF(left, top, width, height));
    b.Get().barcodeType = type;
    b.Get().text = text;
    return b;
}

TElementBuilder TBandBuilder::Line(double x1, double y1, double x2, double y2, double width)
{
    // The rectangle holds the two end points and is not normalized: a line from (50, 5) to (10, 5)
    // has width -40 and height 0.
    auto b = addElement(m_b, TReportElementKind::Line, QRectF(QPointF(x1, y1), QPointF(x2, y2)));
    b.Get().frameWidth = width;
    return b;
}

TElementBuilder TBandBuilder::Box(double left, double top, double width, double height)
{
    auto b = addElement(m_b, TReportElementKind::Box, QRectF(left, top, width, height));
    b.Get().frame = rfAll;
    return b;
}

// Has the same kind as the page's own column header; only the slot it sits in tells the two apart.
TBandBuilder TDataBandBuilder::Header(double height) { return setBand(m_d.header, TBandKind::ColumnHeader, height); }
TBandBuilder TDataBandBuilder::Footer(double height) { return setBand(m_d.footer, TBandKind::Footer, height); }

TBandBuilder TDataBandBuilder::GroupHeader(const QString &field, double height, bool startNewPage)
{
    // Every call opens a new group after the earlier ones, even for a field already used.
    m_d.groups.emplace_back();
    TReportGroup &g = m_d.groups.back();
    g.field = field;
    g.startNewPage = startNewPage;
    // The header is allocated separately, so its builder stays valid when further groups are
    // added.
    return setBand(g.header, TBandKind::GroupHeader, height);
}

TBandBuilder TDataBandBuilder::GroupFooter(double height)
{
    // The footer belongs to the group opened last, so call this before the next GroupHeader: after
    // headers for A and B it goes to B, and A can no longer get one.
    if (m_d.groups.empty())
        throw Exception(QStringLiteral("A group footer needs a group header before it"));
    return setBand(m_d.groups.back().footer, TBandKind::GroupFooter, height);
}

TDataBandBuilder TDataBandBuilder::Detail(const QString &dataSet, double height)
{
    // Held by pointer, so the returned builder stays valid as more details are added. Calling
    // Detail on that builder nests one level deeper.
    m_d.details.push_back(std::make_unique<TReportDataBand>());
    TReportDataBand &d = *m_d.details.back();
    d.dataSet = dataSet;
    d.band.kind = TBandKind::DetailData;
    d.band.height = height;
    return TDataBandBuilder(d);
}

TPageBuilder &TPageBuilder::Margins(double left, double top, double right, double bottom)
{
    m_p.marginLeft = left;
    m_p.marginTop = top;
    m_p.marginRight = right;
    m_p.marginBottom = bottom;
    // Returns the page builder for chaining, unlike the band methods, which return a builder for
    // the new band.
    return *this;
}

TBandBuilder TPageBuilder::ReportTitle(double h) { return setBand(m_p.reportTitle, TBandKind::ReportTitle, h); }
TBandBuilder TPageBuilder::PageHeader(double h) { return setBand(m_p.pageHeader, TBandKind::PageHeader, h); }
TBandBuilder TPageBuilder::ColumnHeader(double h) { return setBand(m_p.columnHeader, TBandKind::ColumnHeader, h); }
TBandBuilder TPageBuilder::ReportSummary(double h) { return setBand(m_p.reportSummary, TBandKind::ReportSummary, h); }
TBandBuilder TPageBuilder::PageFooter(double h) { return setBand(m_p.pageFooter, TBandKind::PageFooter, h); }

TDataBandBuilder TPageBuilder::MasterData(const QString &dataSet, double height)
{
    // A page can have several master bands, kept in the order of the calls.
    m_p.dataBands.push_back(std::make_unique<TReportDataBand>());
    TReportDataBand &d = *m_p.dataBands.back();
    d.dataSet = dataSet;
    d.band.kind = TBandKind::MasterData;
    d.band.height = height;
    return TDataBandBuilder(d);
}

// Repeated calls add to the same overlay, where the methods that set a band start it afresh.
TBandBuilder TPageBuilder::Elements() { return TBandBuilder(m_p.overlay); }

// Width and height are stored as given; landscape does not swap them, so the caller passes them as
// the paper lies.
TPageBuilder AddPage(TReportLayout &layout, double widthMm, double heightMm, bool landscape)
{
    layout.pages.push_back(std::make_unique<TReportPage>());
    TReportPage &p = *layout.pages.back();
    p.widthMm = widthMm;
    p.heightMm = heightMm;
    p.landscape = landscape;
    return TPageBuilder(p);
}

// Registry

void TReportLayoutRegistry::Register(const QString &name, Builder builder)
{
    // The upper-case key makes lookups ignore case, while the entry keeps the given spelling.
    // Registering a name again, in whatever case, replaces both spelling and builder.
    m_builders[name.toUpper()] = {name, std::move(builder)};
}

bool TReportLayoutRegistry::Contains(const QString &name) const { return m_builders.count(name.toUpper()) > 0; }

// Gives the spelling used at registration: "INVOICE" finds "Invoice". Empty when the name is
// unknown.
QString TReportLayoutRegistry::RegisteredName(const QString &name) const
{
    const auto it = m_builders.find(name.toUpper());
    return it == m_builders.end() ? QString() : it->second.first;
}

std::unique_ptr<TReportLayout> TReportLayoutRegistry::Create(const QString &name) const
{
    const auto it = m_builders.find(name.toUpper());
    // An unknown name gives null here, not an Exception as in Element, Band and Page, so callers
    // must test the result.
    if (it == m_builders.end())
        return nullptr;
    auto layout = std::make_unique<TReportLayout>(it->second.first);
    // If the builder throws, the half-built layout is freed and the exception goes on to the
    // caller.
    it->second.second(*layout);
    return layout;
}

QStringList TReportLayoutRegistry::Names() const
{
    QStringList names;
    // Lists the names as registered, not the upper-case keys.
    for (const auto &[key, entry] : m_builders)
        names << entry.first;
    return names;
}
