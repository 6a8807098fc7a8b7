/*
 * Turns a report definition and a data set into pages of placed items, and draws those pages on a
 * painter or into a PDF. Layout walks the rows once, opening and closing groups as their break
 * keys change, keeping running sums, breaking pages when a band would cross the footer, and
 * formatting each item's text at placement time. PagePainter converts the millimetre items to
 * pixels, shrinks text to fit its box, aligns it and hands it to a Canvas, which either paints
 * through QPainter or writes through PdfFile. savePdf tries the direct PDF writer first and falls
 * back to Qt's PDF engine when a face or character cannot be embedded.
 */
#include "report_engine/report.h"

#include "core/files.h"
#include "core/numbers.h"
#include "report_engine/pdf_file.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace tabel::report {

// Every factory starts from this one and then changes the kind, so rect, font and alignment are
// set the same way for all kinds.
Item Item::label(QRectF rect, QString text, Font font, Qt::Alignment a)
{
    Item i;
    i.kind = Kind::Label;
    i.rect = rect;
    i.text = std::move(text);
    i.font = std::move(font);
    i.alignment = a;
    return i;
}

Item Item::field(QRectF rect, QString name, Font font, Qt::Alignment a, QString mask)
{
    // For a field the text slot carries the field's name, which place looks up in the current row.
    Item i = label(rect, std::move(name), std::move(font), a);
    i.kind = Kind::Field;
    i.mask = std::move(mask);
    return i;
}

Item Item::computed(QRectF rect, Expression value, Font font, Qt::Alignment a, QString mask)
{
    // Computed items keep no text; their value is evaluated against the context each time the band
    // is placed.
    Item i = label(rect, {}, std::move(font), a);
    i.kind = Kind::Computed;
    i.value = std::move(value);
    i.mask = std::move(mask);
    return i;
}

Item Item::pageNumber(QRectF rect, Font font, Qt::Alignment a)
{
    Item i = label(rect, {}, std::move(font), a);
    i.kind = Kind::PageNumber;
    return i;
}

QSizeF Definition::pageSize() const
{
    // Landscape swaps the sides; e.g. A4 portrait 210×297 mm becomes 297×210 mm.
    const QSizeF size = QPageSize(paper).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

db::Value Context::field(const QString& name) const
{
    // Bands placed with no row, such as the title and page headers, get a null value, as does a
    // field name the data set lacks.
    if (row_ < 0)
        return {};
    const int column = rows_.fieldIndex(name);
    return column < 0 ? db::Value() : rows_.value(row_, column);
}

double Context::sum(const QString& name) const
{
    // A name with no declared sum reads as zero rather than failing.
    const auto found = sums_.find(name);
    return found == sums_.end() ? 0.0 : found->second;
}

QString formatValue(const QVariant& value, const QString& mask)
{
    const db::Value v(value);
    // A null value prints as nothing, leaving the cell blank.
    if (v.isNull())
        return {};
    if (mask.isEmpty() || !v.isNumeric())
        return v.toText();
    // Only the part after the point matters: for "#,##0.0#" the places are "0#", so formatDecimals
    // gets 1 zero and 2 places in all; a mask with no point gives 0 and 0.
    const qsizetype point = mask.indexOf(u'.');
    const QString places = point < 0 ? QString() : mask.mid(point + 1);
    return formatDecimals(v.toDouble(), static_cast<int>(places.count(u'0')), static_cast<int>(places.size()));
}

QStringList Page::texts() const
{
    QStringList out;
    for (const Placed& p : items)
        if (!p.text.isEmpty())
            out << p.text;
    return out;
}

namespace {

class Layout {
public:
    Layout(const Definition& d, const db::DataSet& rows)
        : d_(d)
        , rows_(rows)
        , size_(d.pageSize())
    {
        // If several page footers exist, the last one wins; its height is kept free at every
        // page's foot by bottom().
        for (const Band& b : d.bands)
            if (b.kind == Band::Kind::PageFooter)
                footer_ = &b;
        for (const Sum& s : d.sums)
            sums_[s.name] = 0;
    }

    // Pages are produced in one pass: title, then per row any group footers and headers, the sums
    // and the detail band, then the remaining footers, summary and the last page footer.
    std::vector<Page> run()
    {
        newPage();
        printAll(Band::Kind::Title);
        std::vector<const Band*> headers;
        for (const Band& b : d_.bands)
            if (b.kind == Band::Kind::GroupHeader)
                headers.push_back(&b);
        std::vector<QVariant> keys(headers.size());
        const Band* detail = find(Band::Kind::Detail);
        for (int r = 0; r < rows_.recordCount(); ++r) {
            // page() is the current page's 1-based number, since newPage has already added it.
            const Context here(rows_, r, page(), sums_);
            // level becomes the outermost group whose key changed from the stored one, or 0 on the
            // first row; it stays at headers.size() when no group changes, so nothing closes or
            // opens.
            size_t level = headers.size();
            for (size_t g = 0; g < headers.size(); ++g) {
                const QVariant key = headers[g]->breakOn ? headers[g]->breakOn(here) : QVariant();
                if (r == 0 || key != keys[g]) {
                    level = g;
                    break;
                }
            }
            // Footers of the closing groups belong to the previous row, so they are printed with r
            // - 1 before the new headers.
            if (r > 0)
                closeGroups(level, r - 1, headers.size());
            for (size_t g = level; g < headers.size(); ++g) {
                keys[g] = headers[g]->breakOn ? headers[g]->breakOn(here) : QVariant();
                // a group header is never left at the foot of a page without the headers of the
                // groups it opens inside it and its first row
                double withFirst = detail ? detail->height : 0;
                for (size_t inner = g; inner < headers.size(); ++inner)
                    withFirst += headers[inner]->height + headers[inner]->spaceAfter;
                // E.g. two headers of 6 mm with 1 mm after each and a 5 mm detail need 19 mm below
                // y_; with less left, the page breaks before the first header.
                if (y_ + withFirst > bottom())
                    breakPage(r);
                print(*headers[g], r);
            }
            // Sums grow before the detail is printed, so the detail band and later footers see
            // totals that include this row.
            for (const Sum& s : d_.sums)
                sums_[s.name] += s.value ? s.value(Context(rows_, r, page(), sums_)).toDouble() : 0.0;
            if (detail)
                print(*detail, r);
        }
        // With no rows last is -1: no group is closed and the summary and final footer are placed
        // without a row.
        const int last = rows_.recordCount() - 1;
        if (last >= 0)
            closeGroups(0, last, headers.size());
        printAll(Band::Kind::Summary, last);
        finishPage(last);
        return std::move(pages_);
    }

private:
    int page() const { return static_cast<int>(pages_.size()); }
    // The lowest y a band may reach: page height less the bottom margin and the footer's height.
    double bottom() const { return size_.height() - d_.margins.bottom() - (footer_ ? footer_->height : 0); }

    const Band* find(Band::Kind kind) const
    {
        for (const Band& b : d_.bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }

    // Each band of the kind is printed in definition order, with no row by default.
    void printAll(Band::Kind kind, int row = -1)
    {
        for (const Band& b : d_.bands)
            if (b.kind == kind)
                print(b, row);
    }

    void closeGroups(size_t level, int row, size_t groups)
    {
        // Counts down from the innermost group to level, so inner footers come first; the
        // post-decrement test also ends correctly when level is 0 with unsigned indices.
        for (size_t g = groups; g-- > level;) {
            for (const Band& b : d_.bands)
                if (b.kind == Band::Kind::GroupFooter && b.group == static_cast<int>(g))
                    print(b, row);
            // Sums of a group reset only after its footer has printed them; a sum whose group is
            // no header's index is never reset.
            for (const Sum& s : d_.sums)
                if (s.group == static_cast<int>(g))
                    sums_[s.name] = 0;
        }
    }

    void newPage()
    {
        pages_.emplace_back();
        // Page headers are placed directly, not through print, so they never trigger a page break
        // themselves.
        y_ = d_.margins.top();
        for (const Band& b : d_.bands)
            if (b.kind == Band::Kind::PageHeader)
                place(b, -1, y_), y_ += b.height + b.spaceAfter;
    }

    void finishPage(int row)
    {
        // The footer stands at a fixed distance from the paper's foot, whatever y_ has reached.
        if (footer_)
            place(*footer_, row, size_.height() - d_.margins.bottom() - footer_->height);
    }

    void breakPage(int row)
    {
        finishPage(row);
        newPage();
    }

    void print(const Band& band, int row)
    {
        // The y_ check keeps a band taller than the free area from breaking page after page: on a
        // fresh page it is placed anyway and overflows.
        if (y_ + band.height > bottom() && y_ > firstLine())
            breakPage(row);
        place(band, row, y_);
        y_ += band.height + band.spaceAfter;
    }

    // Where a new page's first band starts, below the top margin and all page headers.
    double firstLine() const
    {
        double y = d_.margins.top();
        for (const Band& b : d_.bands)
            if (b.kind == Band::Kind::PageHeader)
                y += b.height + b.spaceAfter;
        return y;
    }

    void place(const Band& band, int row, double top)
    {
        Page& page = pages_.back();
        const double left = d_.margins.left();
        const double width = size_.width() - d_.margins.left() - d_.margins.right();
        // A band's frame or background becomes its own item spanning the printable width at the
        // band's height, placed before the band's items so they draw over it.
        if (band.background.isValid() || band.frame != NoFrame)
            page.items.push_back({ QRectF(left, top, width, band.height), {}, {}, {}, band.frame, band.background });
        const Context context(rows_, row, this->page(), sums_);
        for (const Item& item : band.items) {
            QString text;
            switch (item.kind) {
            case Item::Kind::Label:
                text = item.text;
                break;
            case Item::Kind::Field:
                text = formatValue(context.field(item.text).variant(), item.mask);
                break;
            case Item::Kind::Computed:
                text = formatValue(item.value ? item.value(context) : QVariant(), item.mask);
                break;
            // The page count at placement is the current page's number.
            case Item::Kind::PageNumber:
                text = QString::number(this->page());
                break;
            }
            page.items.push_back(
                { item.rect.translated(left, top), text, item.font, item.alignment, item.frame, item.background });
        }
    }

    const Definition& d_;
    const db::DataSet& rows_;
    QSizeF size_;
    const Band* footer_ = nullptr;
    std::vector<Page> pages_;
    std::map<QString, double> sums_;
    double y_ = 0;
};

} // namespace

std::vector<Page> layout(const Definition& definition, const db::DataSet& rows)
{
    return Layout(definition, rows).run();
}

namespace {

QFont baseFont(const Font& font, int pixels)
{
    QFont f;
    // Arial where the one asked for is missing, rather than whatever the machine's default is
    f.setFamilies({ font.family, u"Arial"_s });
    f.setBold(font.bold);
    f.setPixelSize(pixels);
    return f;
}

int fullPixels(const Font& font, double pixelsPerMm)
{
    // 0.3528 mm per point; e.g. a 10 pt font at 11.81 pixels per mm is 41.7, rounded to 42 pixels,
    // and never below 1.
    return std::max(1, qRound(font.points * 0.3528 * pixelsPerMm));
}

// The pixel size a text of `advance` pixels at `full` pixels is printed in to fit widthPixels.
int fittedPixels(int full, double advance, double widthPixels)
{
    // Text that overflows is scaled down in proportion but not below 60%: full 40 px with advance
    // 200 in 150 px gives 30 px; in 50 px it stops at 24 px and is clipped later.
    if (advance > widthPixels && advance > 0)
        return std::max(1, static_cast<int>(full * std::max(0.6, widthPixels / advance)));
    return full;
}

// What a page is drawn on: a painter (the preview, printing) or a PDF file.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fillRect(const QRectF& pixels, const QColor& colour) = 0;
    virtual void lines(const std::vector<std::pair<QPointF, QPointF>>& pixels, double width) = 0;
    // A text in `font` at its baseline, `width` wide as measured, cut at `clip` when that is not
    // empty.
    virtual void text(const QFont& font, QPointF baseline, const QString& text, double width, const QRectF& clip) = 0;
};

class PainterCanvas final : public Canvas {
public:
    explicit PainterCanvas(QPainter& painter)
        : painter_(painter)
    {
    }
    void fillRect(const QRectF& pixels, const QColor& colour) override { painter_.fillRect(pixels, colour); }
    void lines(const std::vector<std::pair<QPointF, QPointF>>& pixels, double width) override
    {
        painter_.setPen(QPen(Qt::black, width));
        for (const auto& [a, b] : pixels)
            painter_.drawLine(a, b);
    }
    void text(const QFont& font, QPointF baseline, const QString& text, double, const QRectF& clip) override
    {
        if (!clip.isEmpty()) {
            painter_.save();
            painter_.setClipRect(clip, Qt::IntersectClip);
        }
        // The font is set on the painter only when a different Measured font comes, since the
        // pointer identifies it.
        if (&font != current_) { // the fonts live as long as the page painter's cache
            painter_.setFont(font);
            current_ = &font;
        }
        painter_.drawText(baseline, text);
        if (!clip.isEmpty())
            painter_.restore();
    }
    // Forgetting the current font makes the first text of each page set it on the painter again.
    void beginPage() { current_ = nullptr; }

private:
    QPainter& painter_;
    const QFont* current_ = nullptr;
};

// Pixels at the layouts' 300 dots per inch to points on the PDF's page.
constexpr double pdfPixelsPerMm = 300 / 25.4;
// E.g. 42 pixels become 10.08 points, so a 10 pt font comes out close to its size.
constexpr double pointsPerPixel = 72.0 / 300;

class PdfCanvas final : public Canvas {
public:
    explicit PdfCanvas(PdfFile& file)
        : file_(file)
    {
    }
    void fillRect(const QRectF& pixels, const QColor& colour) override { file_.fillRect(points(pixels), colour); }
    void lines(const std::vector<std::pair<QPointF, QPointF>>& pixels, double width) override
    {
        std::vector<std::pair<QPointF, QPointF>> pts;
        pts.reserve(pixels.size());
        for (const auto& [a, b] : pixels)
            pts.emplace_back(a * pointsPerPixel, b * pointsPerPixel);
        file_.lines(pts, width * pointsPerPixel);
    }
    void text(const QFont& font, QPointF baseline, const QString& text, double width, const QRectF& clip) override
    {
        // Each QFont's raw face and whether it can be embedded are worked out once and kept by the
        // font's address.
        auto it = faces_.find(&font);
        if (it == faces_.end()) {
            QRawFont face = QRawFont::fromFont(font);
            const bool embeddable = PdfFile::embeddable(face);
            it = faces_.emplace(&font, std::make_pair(std::move(face), embeddable)).first;
        }
        // A face that cannot be embedded marks the file failed, so savePdf falls back to Qt's
        // engine.
        if (!it->second.second) {
            failed_ = true;
            return;
        }
        // Size, baseline, measured width and clip all go from 300-dpi pixels to points with the
        // same factor.
        if (!file_.text(it->second.first, font.pixelSize() * pointsPerPixel, baseline * pointsPerPixel, text,
                width * pointsPerPixel, clip.isEmpty() ? QRectF() : points(clip)))
            failed_ = true;
    }
    // A face that cannot be embedded, or a character its face lacks, was met: the file is not
    // complete.
    bool failed() const { return failed_; }

private:
    static QRectF points(const QRectF& pixels)
    {
        return { pixels.topLeft() * pointsPerPixel, pixels.size() * pointsPerPixel };
    }
    PdfFile& file_;
    std::map<const QFont*, std::pair<QRawFont, bool>> faces_; // the face, and whether it can be embedded
    bool failed_ = false;
};

// Paints pages with what it measured before: one font per family, weight and pixel size with its
// metrics, and every text's advance in it. A report of a thousand pages repeats the same names,
// numbers and fonts on every page.
class PagePainter {
public:
    PagePainter(Canvas& canvas, double pixelsPerMm)
        : canvas_(canvas)
        , pixelsPerMm_(pixelsPerMm)
    {
    }

    void paint(const Page& page)
    {
        for (const Placed& item : page.items)
            paintItem(item);
    }

private:
    struct Measured {
        QFont font;
        double ascent = 0;
        double height = 0;
        QHash<QString, double> advances;
    };
    using Key = std::tuple<QString, bool, int>;

    Measured& measured(const Font& font, int pixels)
    {
        // One entry per family, weight and pixel size; ascent and height are measured only when
        // the entry is first made.
        auto [it, made] = fonts_.try_emplace(Key { font.family, font.bold, pixels });
        if (made) {
            it->second.font = baseFont(font, pixels);
            const QFontMetricsF metrics(it->second.font);
            it->second.ascent = metrics.ascent();
            it->second.height = metrics.height();
        }
        return it->second;
    }
    static double advance(Measured& m, const QString& text)
    {
        // Advances are cached per text in each size, so a repeated name or number is measured
        // once.
        auto it = m.advances.constFind(text);
        if (it == m.advances.cend())
            it = m.advances.insert(text, QFontMetricsF(m.font).horizontalAdvance(text));
        return *it;
    }

    void paintItem(const Placed& item)
    {
        const double ppm = pixelsPerMm_;
        // Millimetres to device pixels, keeping the origin at the page's top left.
        const QRectF r(item.rect.x() * ppm, item.rect.y() * ppm, item.rect.width() * ppm, item.rect.height() * ppm);
        if (item.background.isValid())
            canvas_.fillRect(r, item.background);
        if (item.frame != NoFrame) {
            std::vector<std::pair<QPointF, QPointF>> edges;
            if (item.frame & Left)
                edges.emplace_back(r.topLeft(), r.bottomLeft());
            if (item.frame & Top)
                edges.emplace_back(r.topLeft(), r.topRight());
            if (item.frame & Right)
                edges.emplace_back(r.topRight(), r.bottomRight());
            if (item.frame & Bottom)
                edges.emplace_back(r.bottomLeft(), r.bottomRight());
            // Frame lines are 0.2 mm thick but at least one pixel; e.g. at 11.81 pixels per mm
            // that is 2.36 pixels.
            canvas_.lines(edges, std::max(1.0, 0.2 * ppm));
        }
        if (item.text.isEmpty())
            return;
        // Half a millimetre is kept free on each side so text does not touch the frame.
        const QRectF inner = r.adjusted(0.5 * ppm, 0, -0.5 * ppm, 0);
        const int full = fullPixels(item.font, ppm);
        Measured* m = &measured(item.font, full);
        // The advance at full size chooses the fitted size; std::map keeps entries in place, so m
        // stays valid after another entry is added.
        const int pixels = fittedPixels(full, advance(*m, item.text), inner.width());
        if (pixels != full)
            m = &measured(item.font, pixels);
        const double width = advance(*m, item.text);
        // where a one-line text in the rectangle stands, as the painter aligns it
        double x = inner.left();
        if (item.alignment & Qt::AlignRight)
            x = inner.right() - width;
        else if (item.alignment & Qt::AlignHCenter)
            x = inner.left() + (inner.width() - width) / 2;
        // Vertically centred by default, with the font's full height and not the text's ink.
        double top = inner.top() + (inner.height() - m->height) / 2;
        if (item.alignment & Qt::AlignTop)
            top = inner.top();
        else if (item.alignment & Qt::AlignBottom)
            top = inner.bottom() - m->height;
        // a text wider or taller than its rectangle is cut at it
        const bool clip = width > inner.width() || m->height > inner.height();
        // The baseline is the top plus the ascent, the point a text draw expects.
        canvas_.text(m->font, QPointF(x, top + m->ascent), item.text, width, clip ? inner : QRectF());
    }

    Canvas& canvas_;
    double pixelsPerMm_;
    std::map<Key, Measured> fonts_;
};

} // namespace

void paint(const Page& page, QPainter& painter, double pixelsPerMm)
{
    // The painter's state is restored so pens, fonts and clips set while painting do not leak to
    // the caller.
    painter.save();
    PainterCanvas canvas(painter);
    PagePainter(canvas, pixelsPerMm).paint(page);
    painter.restore();
}

// The same fitted size PagePainter uses, for code that draws text outside a page.
QFont fittedFont(const Font& font, const QString& text, double widthPixels, double pixelsPerMm)
{
    const int full = fullPixels(font, pixelsPerMm);
    QFont f = baseFont(font, full);
    f.setPixelSize(fittedPixels(full, QFontMetricsF(f).horizontalAdvance(text), widthPixels));
    return f;
}

bool savePdfWithQt(const Definition& definition, const std::vector<Page>& pages, const QString& path,
    const QString& title, QString* error)
{
    // Qt's engine writes into the device it is given and tells nothing of a failed write: the
    // device keeps the error, and the file takes its place only when it holds the whole PDF.
    QSaveFile file(path);
    // The error is taken from the save file, which records what failed in its device.
    const auto failed = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    {
        QPdfWriter writer(&file);
        writer.setTitle(title); // what a PDF reader shows as the document's title
        writer.setCreator(u"Tabel"_s);
        // At 300 dpi the writer's pixels match the ones PdfCanvas assumes for the direct writer.
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(
            QPageSize(definition.paper), definition.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return failed();
        PainterCanvas canvas(painter);
        // E.g. 2480 pixels across 210 mm gives about 11.8 pixels per mm.
        PagePainter pagePainter(canvas, writer.width() / definition.pageSize().width());
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            canvas.beginPage();
            pagePainter.paint(pages[i]);
        }
        if (!painter.end())
            return failed();
    }
    // Only after the painter has ended is the whole PDF in the device for the commit.
    return commitWhole(file, error);
}

bool savePdf(const Definition& definition, const std::vector<Page>& pages, const QString& path, const QString& title,
    QString* error)
{
    const QSizeF mm = definition.pageSize();
    {
        // Millimetres to points; e.g. A4's 210×297 mm is about 595×842 points.
        PdfFile file(path, mm * 72 / 25.4);
        PdfCanvas canvas(file);
        PagePainter pagePainter(canvas, pdfPixelsPerMm);
        for (const Page& page : pages) {
            file.beginPage();
            pagePainter.paint(page);
            // A failed page stops the writing; the rest would go to Qt's engine anyway.
            if (canvas.failed())
                break;
        }
        if (!canvas.failed()) {
            if (file.finish(title, u"Tabel"_s))
                return true;
            if (error)
                *error = file.error();
            return false;
        }
    } // the unfinished file goes, the earlier one stays
    return savePdfWithQt(definition, pages, path, title, error); // it takes missing characters from other faces
}

} // namespace tabel::report
