/*
 * Lays a report out into pages of items positioned in millimetres. Prepare runs TPass twice: the
 * first pass only advances heights to count the pages, the second knows the total and stores
 * items. Within a pass, RunPage walks data bands, groups and rows; PrintBand decides on page
 * breaks and PlaceBand resolves texts and places elements. m_contexts holds the current row of the
 * open bands for field lookups, and m_log the printed rows for totals, so both must follow the
 * printing order.
 */
#include "platform/report/reportengine.h"

#include "platform/exception.h"
#include "platform/report/reportformat.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <optional>

QString ReportFontFamily(const QString &family)
{
    // Liberation Sans has the same character widths as Arial, so line breaks designed for Arial
    // hold with it.
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
}

QFont ReportQFont(const TReportFont &f)
{
    QFont font(ReportFontFamily(f.family));
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

QImage ReportLogo()
{
    // The resource lives in this static library: load it once it is linked in.
    static const QImage logo = [] {
        Q_INIT_RESOURCE(report);
        return QImage(QStringLiteral(":/report/logo.png"));
    }();
    return logo;
}

QStringList TRenderedPage::Texts() const
{
    QStringList texts;
    for (const auto &i : items)
        if (i.kind == TRenderedKind::Text)
            texts << i.text;
    return texts;
}

// Returns the first match: a band printed for several rows leaves several items of one name. The
// pointer refers into items and is lost when that list changes.
const TRenderedItem *TRenderedPage::Find(const QString &name) const
{
    for (const auto &i : items)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QString TRenderedReport::Dump() const
{
    // Indexed by the number of the TRenderedKind value, so the order here must follow that enum.
    static const char *const kinds[] = {"text", "image", "bars", "line", "box"};
    QString out;
    auto n = [](double v) { return QString::number(v, 'f', 1); };
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto &page = pages[p];
        out += QStringLiteral("Page %1 (%2 x %3 mm)\n").arg(p + 1).arg(n(page.widthMm), n(page.heightMm));
        for (const auto &i : page.items) {
            // One arg call fills the six places together, so a "%2" inside an element name is not
            // taken for a placeholder.
            out += QStringLiteral("  %1 %2 [%3,%4 %5x%6]")
                       .arg(QLatin1String(kinds[int(i.kind)]), i.name.isEmpty() ? QStringLiteral("-") : i.name,
                            n(i.rect.left()), n(i.rect.top()), n(i.rect.width()), n(i.rect.height()));
            if (i.kind == TRenderedKind::Text || i.kind == TRenderedKind::Bars)
                out += QStringLiteral(" \"%1\"").arg(i.text);
            if (i.kind == TRenderedKind::Bars)
                out += QStringLiteral(" %1 bars").arg(i.bars.size());
            out += u'\n';
        }
    }
    return out;
}

// Keeps the pointer, not a copy, so the dataset must outlive Prepare. The key is the name at this
// moment; a second dataset of the same name replaces the first.
void TReportEngine::AddDataSet(const TReportDataSet *dataSet) { m_dataSets.insert(dataSet->Name().toUpper(), dataSet); }

void TReportEngine::SetVariable(const QString &name, const QVariant &value) { m_variables.insert(name.toUpper(), value); }

namespace {

// Tolerance in mm, so rounding in summed heights does not push a band that just fits onto a new
// page.
constexpr double kEps = 1e-6;

// Text measures at the engine's resolution, with the fonts kept.
class TTextMeasure
{
public:
    TTextMeasure()
    {
        // The single pixel is not drawn on; it only gives the font metrics a resolution. An inch
        // is 0.0254 m, so 300 dpi, for example, would be 11811 dots per metre.
        m_device = QImage(1, 1, QImage::Format_Mono);
        const int dpm = int(std::lround(kReportDpi / 0.0254));
        m_device.setDotsPerMeterX(dpm);
        m_device.setDotsPerMeterY(dpm);
    }
    const QFontMetricsF &Metrics(const TReportFont &f)
    {
        // The key carries each property that ReportQFont sets; leaving one out would give two
        // different fonts the same metrics.
        const QString key = QStringLiteral("%1|%2|%3%4%5").arg(f.family).arg(f.pointSize).arg(f.bold).arg(f.italic).arg(f.underline);
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.emplace(key, QFontMetricsF(ReportQFont(f), &m_device)).first;
        // The reference stays good while other fonts are added, since std::map does not move its
        // nodes.
        return it->second;
    }
    // The height in mm the text needs at that width.
    double Height(const TReportFont &f, const QString &text, double widthMm, bool wrap)
    {
        const QFontMetricsF &fm = Metrics(f);
        const int flags = wrap ? int(Qt::TextWordWrap) : 0;
        const QRectF r = fm.boundingRect(QRectF(0, 0, ReportMmToDots(widthMm), 1e7), flags, text);
        // At least one line high, so an empty text still takes room.
        return ReportDotsToMm(std::max(r.height(), fm.height()));
    }
    double Width(const TReportFont &f, const QString &text)
    {
        const QFontMetricsF &fm = Metrics(f);
        double w = 0;
        for (const QString &line : text.split(u'\n'))
            w = std::max(w, fm.horizontalAdvance(line));
        return ReportDotsToMm(w);
    }

private:
    QImage m_device;
    std::map<QString, QFontMetricsF> m_metrics;
};

TTextMeasure &measure()
{
    static TTextMeasure m;
    return m;
}

// Log entry for a data row whose band has been printed. Aggregate reads these entries instead of
// the dataset, so a total covers what was printed within its scope.
struct TPrinted
{
    const TReportDataBand *band;
    int row;
};

// One pass over the layout.
class TPass
{
public:
    // A negative page total marks the counting pass. Layout, datasets, variables and callback are
    // held by reference and must outlive the pass.
    TPass(const TReportLayout &layout, const QHash<QString, const TReportDataSet *> &dataSets,
          const QHash<QString, QVariant> &variables, const std::function<bool(const QString &, QVariant &)> &getValue,
          int totalPages)
        : m_layout(layout), m_dataSets(dataSets), m_variables(variables), m_getValue(getValue),
          m_totalPages(totalPages), m_counting(totalPages < 0)
    {
    }

    TRenderedReport Run()
    {
        for (const auto &page : m_layout.pages)
            if (page->visible)
                RunPage(*page);
        // The result is moved out, so a pass object can run only once.
        return std::move(m_out);
    }

private:
    // An open data band with its current row. The innermost band stands last, and name lookups
    // search from the end.
    struct TContext
    {
        const TReportDataBand *band;
        const TReportDataSet *ds;
        int row;
    };
    // What a footer's aggregates sum over.
    struct TScope
    {
        const TReportDataBand *band = nullptr; // default band of SUM/COUNT
        size_t from = 0;                        // first log entry
    };

    void RunPage(const TReportPage &page)
    {
        m_page = &page;
        // Must be set before NewPage, which would otherwise place a footer for a page that this
        // layout page does not have yet.
        m_firstOfPage = true;
        m_layoutPageStart = m_out.pages.size();
        // Totals do not reach across layout pages.
        m_log.clear();
        NewPage();
        for (const auto &d : page.dataBands)
            RunDataBand(*d, nullptr, -1);
        if (page.reportSummary && page.reportSummary->visible) {
            // Starting at entry 0 makes the summary's totals cover the whole layout page, by
            // default for its first data band.
            const TScope scope{page.dataBands.empty() ? nullptr : page.dataBands.front().get(), 0};
            const TReportBand &b = *page.reportSummary;
            double h = BandHeight(b, scope);
            if (m_y + h > BottomLimit() + kEps && PageHasContent())
                NewPage();
            if (b.alignToBottom) {
                // Measured again because NewPage may have raised the page number, and a changed
                // text can change the height of a stretching band.
                h = BandHeight(b, scope);
                // The larger value wins, so the summary moves down to the bottom but not up over
                // printed bands.
                m_y = std::max(m_y, BottomLimit() - h);
            }
            PlaceBand(b, scope);
        }
        FinishPage();
        m_page = nullptr;
    }

    const TReportDataSet *DataSet(const QString &name) const
    {
        if (const TReportDataSet *ds = m_dataSets.value(name.toUpper()))
            return ds;
        throw Exception(QStringLiteral("Report dataset %1 not found").arg(name));
    }

    void RunDataBand(const TReportDataBand &d, const TReportDataSet *master, int masterRow)
    {
        if (!d.band.visible)
            return;
        const TReportDataSet *ds = DataSet(d.dataSet);
        const std::vector<int> rows = ds->RowsFor(master, masterRow);
        // Without rows the header and footer are left out too.
        if (rows.empty())
            return;
        m_active.push_back(&d);
        // The scope opens at the present end of the log, so the footer totals this run of the band
        // and not an earlier run under another master row.
        const TScope run{&d, m_log.size()};
        m_contexts.push_back({&d, ds, rows.front()});
        if (d.header)
            PrintBand(*d.header, run);
        RunRows(d, ds, rows, 0, 0, rows.size());
        m_contexts.back().row = rows.back();
        if (d.footer)
            PrintBand(*d.footer, run);
        m_contexts.pop_back();
        m_active.pop_back();
    }

    // Splits rows[begin, end) into groups on the field of this level and recurses for the next
    // one. Only neighbouring equal values form a group, so rows must come sorted: A, A, B, A gives
    // the three groups [0,2), [2,3) and [3,4).
    void RunRows(const TReportDataBand &d, const TReportDataSet *ds, const std::vector<int> &rows, size_t level,
                 size_t begin, size_t end)
    {
        // Past the last group level, or with no groups defined, the rows themselves print.
        if (level == d.groups.size()) {
            for (size_t i = begin; i < end; ++i)
                RunRow(d, ds, rows[i]);
            return;
        }
        const TReportGroup &g = d.groups[level];
        const int col = ds->ColumnIndex(g.field);
        if (col < 0)
            throw Exception(QStringLiteral("Field %1 not found in report dataset %2").arg(g.field, ds->Name()));
        size_t i = begin;
        bool first = true;
        while (i < end) {
            const QVariant key = ds->Value(rows[i], col);
            size_t j = i + 1;
            while (j < end && ds->Value(rows[j], col) == key)
                ++j;
            // The first group needs no break, and a page holding only its headers is used as it
            // is, which avoids an empty page.
            if (g.startNewPage && !first && PageHasContent())
                NewPage();
            const TScope groupScope{&d, m_log.size()};
            // The context moves on after the break, so the footer of the finished page still reads
            // the last row of the previous group.
            m_contexts.back().row = rows[i];
            if (g.header && g.header->keepTogether)
                KeepTogether([&] { RunGroup(d, ds, rows, level, i, j, groupScope); });
            else
                RunGroup(d, ds, rows, level, i, j, groupScope);
            first = false;
            i = j;
        }
    }

    void RunGroup(const TReportDataBand &d, const TReportDataSet *ds, const std::vector<int> &rows, size_t level,
                  size_t begin, size_t end, TScope scope)
    {
        const TReportGroup &g = d.groups[level];
        // The footer totals the rows logged from here on. A total in the group header finds none
        // yet and gives 0.
        scope.from = m_log.size();
        m_contexts.back().row = rows[begin];
        if (g.header)
            PrintBand(*g.header, scope);
        RunRows(d, ds, rows, level + 1, begin, end);
        m_contexts.back().row = rows[end - 1];
        if (g.footer)
            PrintBand(*g.footer, scope);
    }

    void RunRow(const TReportDataBand &d, const TReportDataSet *ds, int row)
    {
        m_contexts.back().row = row;
        auto body = [&] {
            m_contexts.back().row = row;
            PrintBand(d.band, TScope{&d, m_log.size()});
            // Logged only after the band is placed: if PrintBand breaks the page, NewPage must set
            // m_pageLogStart before this entry, or the row would count in the old page's footer.
            m_log.push_back({&d, row});
            for (const auto &det : d.details)
                RunDataBand(*det, ds, row);
        };
        if (d.band.keepTogether)
            KeepTogether(body);
        else
            body();
    }

    // Runs the body; when it broke the page and did not start at the top of one, takes
    // back what it printed and runs it again on a new page.
    template <class F> void KeepTogether(F body)
    {
        // Already at the top of a page, so a retry would gain nothing; a body taller than the page
        // simply runs on to the next.
        if (!PageHasContent()) {
            body();
            return;
        }
        // Remembers the printing state that body can change. m_contexts and m_active are not saved
        // because the bands run by body pop what they push.
        const size_t pages = m_out.pages.size();
        const size_t items = m_out.pages.back().items.size();
        const size_t log = m_log.size();
        const double y = m_y;
        const double contentTop = m_contentTop;
        const size_t pageStart = m_pageLogStart;
        const bool firstOfPage = m_firstOfPage;
        body();
        if (m_out.pages.size() == pages)
            return;
        // Cutting the item list also removes the footer that NewPage put on the old page. With log
        // and page start restored, the NewPage call below places that footer again with totals
        // that leave out the withdrawn rows.
        m_out.pages.resize(pages);
        m_out.pages.back().items.resize(items);
        m_log.resize(log);
        m_y = y;
        m_contentTop = contentTop;
        m_pageLogStart = pageStart;
        m_firstOfPage = firstOfPage;
        NewPage();
        body();
    }

    // Lowest position a band may reach. Paper 297 mm high with a 10 mm margin and an 8 mm footer
    // gives 279.
    double BottomLimit() const
    {
        double limit = m_page->PaperHeight() - m_page->marginBottom;
        if (FooterOnThisPage())
            limit -= m_page->pageFooter->height;
        return limit;
    }

    bool FooterOnThisPage() const
    {
        const TReportBand *f = m_page->pageFooter.get();
        // The difference counts the pages of this layout page including the current one: with 3
        // pages before it and 4 now, it is 1, the first page, and printOnFirstPage decides.
        return f && f->visible && (m_out.pages.size() - m_layoutPageStart > 1 || f->printOnFirstPage);
    }

    void FinishPage()
    {
        if (FooterOnThisPage()) {
            const TReportBand &f = *m_page->pageFooter;
            // The footer stands at a fixed place and goes through PlaceBand, since PrintBand could
            // start another page from here. Its totals begin at m_pageLogStart and so cover this
            // page only.
            m_y = m_page->PaperHeight() - m_page->marginBottom - f.height;
            PlaceBand(f, TScope{m_page->dataBands.empty() ? nullptr : m_page->dataBands.front().get(), m_pageLogStart});
        }
    }

    void NewPage()
    {
        // The old page is finished before the new one is added, because the footer test counts the
        // pages and PlaceBand writes to the last one.
        if (!m_firstOfPage)
            FinishPage();
        const bool first = m_firstOfPage;
        m_firstOfPage = false;
        TRenderedPage p;
        p.widthMm = m_page->PaperWidth();
        p.heightMm = m_page->PaperHeight();
        p.landscape = m_page->landscape;
        m_out.pages.push_back(std::move(p));
        m_y = m_page->marginTop;
        m_contentTop = 1e9; // the headers never break the page
        m_pageLogStart = m_log.size();
        const TScope none{nullptr, m_log.size()};
        if (!m_page->overlay.elements.empty()) {
            // The overlay takes no room: the position returns to the top margin for the bands that
            // follow.
            const double y = m_y;
            PlaceBand(m_page->overlay, none);
            m_y = y;
        }
        if (first && m_page->reportTitle)
            PrintBand(*m_page->reportTitle, none);
        if (m_page->pageHeader && (!first || m_page->pageHeader->printOnFirstPage))
            PrintBand(*m_page->pageHeader, none);
        if (m_page->columnHeader && (!first || m_page->columnHeader->printOnFirstPage))
            PrintBand(*m_page->columnHeader, none);
        // m_active runs from the outermost band to the innermost, so headers repeat in their
        // nesting order.
        if (!first)
            for (const TReportDataBand *d : m_active)
                if (d->header && d->header->reprintOnNewPage)
                    PrintBand(*d->header, TScope{d, m_log.size()});
        // While the headers printed, the huge value kept PageHasContent false, so PrintBand could
        // not call NewPage again from inside it. From here on, breaks are possible.
        m_contentTop = m_y;
    }

    // Something besides the headers stands on the page, so moving on gains room.
    bool PageHasContent() const { return m_y > m_contentTop + kEps; }

    void PrintBand(const TReportBand &b, const TScope &scope)
    {
        if (!b.visible)
            return;
        if (b.kind == TBandKind::PageHeader || b.kind == TBandKind::ReportTitle) {
            PlaceBand(b, scope);
            return;
        }
        const double h = BandHeight(b, scope);
        // At position 270 with a limit of 279, a 12 mm band would end at 282 and moves to a new
        // page. A band too tall for an empty page is placed there anyway, as another page offers
        // no more room.
        if (m_y + h > BottomLimit() + kEps && PageHasContent())
            NewPage();
        // PlaceBand expands the texts afresh, so page numbers and page totals are those of the
        // page the band ends up on.
        PlaceBand(b, scope);
    }

    // The elements of a band as they print here.
    struct TExpanded
    {
        const TReportElement *e;
        QString text;
        QRectF rect; // relative to the band
    };

    // Resolves the texts of the visible elements and grows their rectangles, leaving the layout
    // itself untouched. The band's resulting height comes back through height and is not below its
    // design height.
    std::vector<TExpanded> Expand(const TReportBand &b, const TScope &scope, double &height)
    {
        std::vector<TExpanded> out;
        out.reserve(b.elements.size());
        height = b.height;
        for (const TReportElement &e : b.elements) {
            if (!e.visible)
                continue;
            TExpanded x{&e, QString(), e.rect};
            if (e.kind == TReportElementKind::Text || e.kind == TReportElementKind::Barcode)
                x.text = e.plain ? e.text : ExpandText(e.text, e.displayFormat, scope);
            if (e.kind == TReportElementKind::Text) {
                if (e.autoWidth) {
                    // The alignment decides which edge stays put. A right-aligned element from 100
                    // to 130 mm with a 20 mm text gets a width of 21 and starts at 109.
                    const double w = measure().Width(e.font, x.text) + 1.0;
                    if (e.alignment & Qt::AlignRight)
                        x.rect.setLeft(x.rect.right() - w);
                    else if (e.alignment & Qt::AlignHCenter)
                        x.rect = QRectF(x.rect.center().x() - w / 2, x.rect.top(), w, x.rect.height());
                    else
                        x.rect.setWidth(w);
                }
                if (e.stretch) {
                    // Measured after the width is settled, since wrapping depends on it. The
                    // element can only grow.
                    const double need = measure().Height(e.font, x.text, x.rect.width(), e.wordWrap);
                    if (need > x.rect.height())
                        x.rect.setHeight(need);
                }
            }
            out.push_back(std::move(x));
        }
        ShiftBelowGrown(out);
        // Only elements that stretch or were moved down can raise the height; a fixed one that
        // reaches below the band by design does not.
        if (b.stretch)
            for (const TExpanded &x : out)
                if (x.e->stretch || x.rect.top() > x.e->rect.top() + kEps)
                    height = std::max(height, x.rect.bottom());
        return out;
    }

    // What stands under a text that grew moves down with it, so a long value pushes the
    // lines below it instead of running over them; an element that moves takes the
    // elements beside it on its line (touching it) along, so a label stays with its value.
    static void ShiftBelowGrown(std::vector<TExpanded> &xs)
    {
        bool grown = false;
        for (const TExpanded &x : xs)
            grown = grown || x.rect.height() > x.e->rect.height() + kEps;
        if (!grown)
            return;
        std::vector<size_t> order(xs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Going from top to bottom means the shifts of the lines above are final when a line adds
        // to them.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return xs[a].e->rect.top() < xs[b].e->rect.top() - kEps; });
        std::vector<double> shift(xs.size(), 0);
        const auto across = [](const QRectF &a, const QRectF &b) {
            return a.left() < b.right() - kEps && b.left() < a.right() - kEps;
        };
        for (size_t g = 0; g < order.size();) {
            // One line: the elements of equal top.
            size_t end = g + 1;
            const double top = xs[order[g]].e->rect.top();
            while (end < order.size() && xs[order[end]].e->rect.top() < top + kEps)
                ++end;
            for (size_t k = g; k < end; ++k) {
                const QRectF r = xs[order[k]].e->rect;
                for (size_t j = 0; j < g; ++j) {
                    const size_t i = order[j];
                    const QRectF above = xs[i].e->rect;
                    // Position is judged by the design rectangles, the move by the grown ones. If
                    // the text above moved 3 mm and grew from 5 to 12, this element moves 10.
                    // Several texts above give the largest move, not the sum.
                    if (above.bottom() <= r.top() + kEps && across(above, r))
                        shift[order[k]] = std::max(shift[order[k]],
                                                   shift[i] + xs[i].rect.height() - above.height());
                }
            }
            // Neighbours on the line that touch share the largest move among them.
            for (bool changed = true; changed;) {
                // Repeated until nothing changes, so a move travels along a chain: touching
                // elements with shifts 0, 4 and 0 all end at 4. Shifts only rise towards the
                // largest, so the loop ends.
                changed = false;
                for (size_t a = g; a < end; ++a)
                    for (size_t c = g; c < end; ++c) {
                        const QRectF ra = xs[order[a]].e->rect, rc = xs[order[c]].e->rect;
                        // A gap or overlap of up to half a millimetre counts as touching, provided
                        // the two share some height.
                        const bool touch = std::abs(ra.right() - rc.left()) < 0.5 + kEps &&
                                           ra.top() < rc.bottom() && rc.top() < ra.bottom();
                        if (touch && shift[order[a]] != shift[order[c]]) {
                            shift[order[a]] = shift[order[c]] = std::max(shift[order[a]], shift[order[c]]);
                            changed = true;
                        }
                    }
            }
            g = end;
        }
        // Applied last, because the steps above need the heights but not the moved positions.
        for (size_t i = 0; i < xs.size(); ++i)
            xs[i].rect.translate(0, shift[i]);
    }

    double BandHeight(const TReportBand &b, const TScope &scope)
    {
        // A band that does not stretch keeps its design height, so its texts are not resolved
        // here.
        if (!b.stretch)
            return b.height;
        double h = 0;
        Expand(b, scope, h);
        return h;
    }

    void PlaceBand(const TReportBand &b, const TScope &scope)
    {
        // m_y advances by the same height rule as in the second pass, so that the page breaks fall
        // alike; the pages stay without items.
        if (m_counting) {
            // Only the heights matter while pages are counted.
            m_y += BandHeight(b, scope);
            return;
        }
        double h = 0;
        const std::vector<TExpanded> xs = Expand(b, scope, h);
        // Turns band coordinates into page coordinates.
        const QPointF origin(m_page->marginLeft, m_y);
        auto &items = m_out.pages.back().items;
        for (const TExpanded &x : xs) {
            const TReportElement &e = *x.e;
            TRenderedItem it;
            it.name = e.name;
            it.rect = x.rect.translated(origin);
            it.font = e.font;
            it.alignment = e.alignment;
            it.wordWrap = e.wordWrap;
            it.frame = e.frame;
            it.frameWidth = e.frameWidth;
            it.fill = e.fill;
            it.color = e.color;
            switch (e.kind) {
            case TReportElementKind::Text:
                it.kind = TRenderedKind::Text;
                it.text = x.text;
                break;
            case TReportElementKind::Image:
                it.kind = TRenderedKind::Image;
                it.image = e.image;
                break;
            case TReportElementKind::Line:
                it.kind = TRenderedKind::Line;
                break;
            case TReportElementKind::Box:
                it.kind = TRenderedKind::Box;
                break;
            case TReportElementKind::Barcode:
                PlaceBarcode(e, x.text, it);
                break;
            }
            items.push_back(std::move(it));
            // The readable text becomes an item of its own, named after the element with "Text"
            // added, at the bottom of the barcode's rectangle.
            if (e.kind == TReportElementKind::Barcode && e.barcodeShowText && !x.text.isEmpty()) {
                TRenderedItem t;
                t.kind = TRenderedKind::Text;
                t.name = e.name + QStringLiteral("Text");
                // Must be measured as in PlaceBarcode, which shortens the bars by this height;
                // otherwise text and bars overlap.
                const double th = measure().Height(e.font, x.text, x.rect.width(), false);
                // The rectangle is read from the stored item because it has been moved from.
                t.rect = QRectF(items.back().rect.left(), items.back().rect.bottom() - th, items.back().rect.width(), th);
                t.text = x.text;
                t.font = e.font;
                t.alignment = Qt::AlignHCenter | Qt::AlignTop;
                t.wordWrap = false;
                items.push_back(std::move(t));
            }
        }
        m_y += h;
    }

    void PlaceBarcode(const TReportElement &e, const QString &text, TRenderedItem &it)
    {
        it.kind = TRenderedKind::Bars;
        it.text = text;
        // An invalid colour drops the fill copied from the element.
        it.fill = QColor();
        // An empty text leaves an item without bars instead of going to the encoder.
        if (text.isEmpty())
            return;
        const TBarcodeModules m = EncodeBarcode(e.barcodeType, text);
        // The code is scaled to the element's width: 69 modules in 34.5 mm make 0.5 mm each, so a
        // bar of two modules is 1 mm wide. The lower bound of 1 prevents a division by zero.
        const double module = it.rect.width() / std::max(1, m.TotalModules());
        double barHeight = it.rect.height();
        if (e.barcodeShowText)
            barHeight -= measure().Height(e.font, text, it.rect.width(), false);
        double x = it.rect.left();
        for (size_t i = 0; i < m.widths.size(); ++i) {
            const double w = m.widths[i] * module;
            // Widths alternate starting with a bar, so even positions are dark. Spaces store
            // nothing but still advance x.
            if (i % 2 == 0)
                it.bars.emplace_back(x, it.rect.top(), w, barHeight);
            x += w;
        }
    }

    // Copies plain text and replaces each [token] by its value, with one display format for the
    // whole element. In "Page [PAGE#]." open is 5 and close is 11, so the token is the 5
    // characters from 6 and reading goes on at 12.
    QString ExpandText(const QString &tmpl, const QString &format, const TScope &scope)
    {
        QString out;
        qsizetype i = 0;
        const qsizetype n = tmpl.size();
        while (i < n) {
            const qsizetype open = tmpl.indexOf(u'[', i);
            if (open < 0) {
                out += QStringView(tmpl).mid(i);
                break;
            }
            const qsizetype close = tmpl.indexOf(u']', open + 1);
            // A bracket that is not closed prints as it stands, together with the rest of the
            // text.
            if (close < 0) {
                out += QStringView(tmpl).mid(i);
                break;
            }
            out += QStringView(tmpl).mid(i, open - i);
            out += FormatReportValue(Resolve(tmpl.mid(open + 1, close - open - 1).trimmed(), scope), format);
            i = close + 1;
        }
        return out;
    }

    // The dataset and row a "Dataset.FIELD" reads.
    QVariant DataSetField(const QString &dsName, const QString &field)
    {
        const TReportDataSet *ds = DataSet(dsName);
        const int col = ds->ColumnIndex(field);
        if (col < 0)
            throw Exception(QStringLiteral("Field %1 not found in report dataset %2").arg(field, ds->Name()));
        // Searched from the innermost band outwards, so a dataset open at two levels gives the row
        // of the inner one.
        for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it)
            if (it->ds == ds)
                return ds->Value(it->row, col);
        // A dataset that no open band is printing gives its first row, which lets a one-row
        // dataset be read from any band.
        return ds->IsEmpty() ? QVariant() : ds->Value(0, col);
    }

    // Searches the bands of the current layout page, each before its details, and throws instead
    // of returning null.
    const TReportDataBand *FindDataBand(const QString &name) const
    {
        std::function<const TReportDataBand *(const TReportDataBand &)> walk = [&](const TReportDataBand &d) -> const TReportDataBand * {
            if (d.band.name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
            for (const auto &det : d.details)
                if (auto *f = walk(*det))
                    return f;
            return nullptr;
        };
        for (const auto &d : m_page->dataBands)
            if (auto *f = walk(*d))
                return f;
        throw Exception(QStringLiteral("Report band %1 not found").arg(name));
    }

    QVariant Aggregate(bool sum, const QString &args, const TScope &scope)
    {
        QString expr = args, bandName;
        if (sum) {
            // "Lines.AMOUNT, Band1" splits at the last comma into the field "Lines.AMOUNT" and the
            // band "Band1". COUNT takes just a band name.
            const qsizetype comma = args.lastIndexOf(u',');
            if (comma >= 0) {
                expr = args.left(comma).trimmed();
                bandName = args.mid(comma + 1).trimmed();
            }
        } else {
            bandName = args.trimmed();
            expr.clear();
        }
        // Page headers and the report title have no default band, so a total there must name one.
        const TReportDataBand *band = bandName.isEmpty() ? scope.band : FindDataBand(bandName);
        if (!band)
            throw Exception(QStringLiteral("The report total [%1] has no band to count").arg(args));
        const TReportDataSet *ds = DataSet(band->dataSet);
        QString field = expr;
        if (const qsizetype dot = expr.indexOf(u'.'); dot >= 0) {
            // The log holds row numbers of the band's own dataset, which would mean nothing in
            // another one.
            if (DataSet(expr.left(dot)) != ds)
                throw Exception(QStringLiteral("The report total [%1] sums a field of another dataset").arg(args));
            field = expr.mid(dot + 1);
        }
        const int col = sum ? ds->ColumnIndex(field) : -1;
        if (sum && col < 0)
            throw Exception(QStringLiteral("Field %1 not found in report dataset %2").arg(field, ds->Name()));
        double total = 0;
        qint64 count = 0;
        // Entries are counted as printed, so a detail row printed under two master rows counts
        // twice.
        for (size_t i = scope.from; i < m_log.size(); ++i) {
            if (m_log[i].band != band)
                continue;
            ++count;
            if (sum) {
                const QVariant v = ds->Value(m_log[i].row, col);
                // Converted through text with a point as decimal separator; NULL or text that is
                // not a number adds 0.
                total += v.toString().trimmed().toDouble();
            }
        }
        return sum ? QVariant(total) : QVariant(count);
    }

    QVariant Resolve(const QString &token, const TScope &scope)
    {
        const QString upper = token.toUpper();
        if (upper == QLatin1String("PAGE#"))
            return int(m_out.pages.size());
        // The total is -1 while pages are being counted, so the pages made so far stand in for it.
        if (upper == QLatin1String("TOTALPAGES#"))
            return std::max(m_totalPages, int(m_out.pages.size()));
        // [PAGE#:N] and [TOTALPAGES#:N]: padded with zeros to N digits.
        for (const char *t : {"PAGE#:", "TOTALPAGES#:"}) {
            const QLatin1String prefix(t);
            bool ok = false;
            const int digits = upper.startsWith(prefix) ? upper.mid(prefix.size()).toInt(&ok) : 0;
            // Dropping the colon leaves the plain token to resolve. [PAGE#:4] on page 7 gives
            // "0007"; a number longer than the padding is not cut.
            if (ok)
                return QString::number(Resolve(prefix.chopped(1), scope).toInt()).rightJustified(digits, u'0');
        }
        if (upper == QLatin1String("DATE"))
            return QDate::currentDate();
        if (upper == QLatin1String("TIME"))
            return QTime::currentTime();
        // Tested before the dot below, since SUM(Lines.AMOUNT) contains one too.
        for (const char *fn : {"SUM(", "COUNT("}) {
            const QLatin1String f(fn);
            if (upper.startsWith(f) && upper.endsWith(u')'))
                return Aggregate(f.size() == 4, token.mid(f.size(), token.size() - f.size() - 1), scope);
        }
        if (const qsizetype dot = token.indexOf(u'.'); dot > 0)
            return DataSetField(token.left(dot), token.mid(dot + 1));
        // For a name without a dot, a variable hides the callback and the callback hides a field
        // of the open bands.
        if (auto it = m_variables.constFind(upper); it != m_variables.constEnd())
            return *it;
        QVariant v;
        if (m_getValue && m_getValue(token, v))
            return v;
        // The innermost band that has such a column wins, so a detail's field hides its master's
        // field of the same name.
        for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it) {
            const int col = it->ds->ColumnIndex(token);
            if (col >= 0)
                return it->ds->Value(it->row, col);
        }
        throw Exception(QStringLiteral("The report has no field or variable named %1").arg(token));
    }

    const TReportLayout &m_layout;
    const QHash<QString, const TReportDataSet *> &m_dataSets;
    const QHash<QString, QVariant> &m_variables;
    const std::function<bool(const QString &, QVariant &)> &m_getValue;
    int m_totalPages;
    bool m_counting; // the first pass

    TRenderedReport m_out;
    const TReportPage *m_page = nullptr;
    // Where the next band goes, in mm from the top of the paper.
    double m_y = 0;
    bool m_firstOfPage = true;
    double m_contentTop = 0; // below the page's headers
    size_t m_pageLogStart = 0;
    // Pages rendered before the current layout page began.
    size_t m_layoutPageStart = 0;
    std::vector<TPrinted> m_log;
    std::vector<TContext> m_contexts;
    std::vector<const TReportDataBand *> m_active;
};

} // namespace

TRenderedReport TReportEngine::Prepare()
{
    // The first pass only counts the pages.
    const int total = TPass(m_layout, m_dataSets, m_variables, OnGetValue, -1).Run().PageCount();
    // OnGetValue can be asked in both passes, so it must give the same answers in each for the
    // page total to hold.
    return TPass(m_layout, m_dataSets, m_variables, OnGetValue, total).Run();
}

// Shares the measurer with the engine, so the result matches the height a stretched text takes
// there.
double ReportTextHeight(const TReportFont &font, const QString &text, double widthMm, bool wordWrap)
{
    return measure().Height(font, text, widthMm, wordWrap);
}

// The widest line decides. The engine adds 1 mm to this for elements of automatic width.
double ReportTextWidth(const TReportFont &font, const QString &text)
{
    return measure().Width(font, text);
}
