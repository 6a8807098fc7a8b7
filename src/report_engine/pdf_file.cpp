/*
 * Writes a PDF file page by page, with filled rectangles, lines and text in TrueType faces that it
 * embeds as subsets. The constructor writes the header and reserves object 1 for the catalog and 2
 * for the page tree. beginPage, fillRect, lines and text build a page's content; endPage writes it
 * as a stream and a page object; finish writes every face, the page tree, the catalog, the info
 * and the cross-reference table. offsets_ keeps each object's byte offset by its number, and
 * numbers reserved early get their offset when their object is finally written.
 */
#include "report_engine/pdf_file.h"

#include "core/files.h"

#include <QDateTime>
#include <QtEndian>
#include <array>
#include <cmath>
#include <set>

using namespace Qt::StringLiterals;

namespace tabel::report {
namespace {

// The tables of a TrueType face that a PDF reader may use, in tag order. The glyphs are named by
// their numbers, so the names ("post", "name") are left out.
constexpr std::array<const char*, 12> faceTables
    = { "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep" };

QByteArray number(double v)
{
    if (std::abs(v - std::round(v)) < 0.005)
        return QByteArray::number(static_cast<qint64>(std::round(v)));
    QByteArray text = QByteArray::number(v, 'f', 2);
    while (text.endsWith('0'))
        text.chop(1);
    return text;
}

QByteArray deflated(const QByteArray& data, int level)
{
    // What remains is the bare zlib stream that /FlateDecode reads.
    return qCompress(data, level).mid(4); // qCompress puts the length before the zlib stream
}

quint16 read16(const QByteArray& data, qsizetype at)
{
    // Reads big-endian; outside the data it gives 0, so a missing or short table reads as zeros
    // instead of past its end.
    return at >= 0 && at + 2 <= data.size() ? qFromBigEndian<quint16>(data.constData() + at) : 0;
}

quint32 read32(const QByteArray& data, qsizetype at)
{
    return at >= 0 && at + 4 <= data.size() ? qFromBigEndian<quint32>(data.constData() + at) : 0;
}

void put16(QByteArray& out, quint16 v)
{
    out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xff));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, static_cast<quint16>(v >> 16));
    put16(out, static_cast<quint16>(v & 0xffff));
}

quint32 checksum(const QByteArray& table)
{
    // The TrueType table checksum: the table padded with zeros to a multiple of four bytes and
    // summed as big-endian 32-bit words, wrapping on overflow.
    QByteArray padded = table;
    padded.append((4 - padded.size() % 4) % 4, '\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += read32(padded, i);
    return sum;
}

// The glyphs of a face's glyf table, as its loca table places them.
class Outlines {
public:
    // head byte 50 (indexToLocFormat) equal to 1 means 32-bit loca offsets, else 16-bit; maxp byte
    // 4 is the glyph count, 0 when maxp is missing, so no glyph is read then.
    explicit Outlines(const QRawFont& face)
        : glyf_(face.fontTable("glyf"))
        , loca_(face.fontTable("loca"))
        , long_(read16(face.fontTable("head"), 50) == 1)
        , count_(read16(face.fontTable("maxp"), 4))
    {
    }
    quint16 count() const { return count_; }
    // Empty where the tables do not hold the glyph.
    QByteArray glyph(quint32 g) const
    {
        // A glyph spans from its loca offset to the next glyph's; equal offsets mean an empty
        // glyph, and a span past the end of glyf also gives empty.
        const quint32 from = offset(g);
        const quint32 to = offset(g + 1);
        if (g >= count_ || to <= from || to > glyf_.size())
            return {};
        return glyf_.mid(from, to - from);
    }
    // The glyphs a composite glyph is drawn from.
    static std::vector<quint32> parts(const QByteArray& glyph)
    {
        std::vector<quint32> out;
        // A non-negative contour count marks a simple glyph, which has no parts.
        if (static_cast<qint16>(read16(glyph, 0)) >= 0)
            return out;
        constexpr quint16 wordArgs = 0x0001;
        constexpr quint16 scale = 0x0008;
        constexpr quint16 more = 0x0020;
        constexpr quint16 xyScale = 0x0040;
        constexpr quint16 matrix = 0x0080;
        quint16 flags = more;
        // Components start after the 10-byte glyph header. Each holds flags and a glyph number (4
        // bytes), two arguments as bytes or words, then an optional scale of one, two or four
        // values: with wordArgs and scale set it takes 4 + 4 + 2 = 10 bytes. The loop stops at a
        // component without `more` or at the glyph's end.
        for (qsizetype at = 10; (flags & more) && at + 4 <= glyph.size();) {
            flags = read16(glyph, at);
            out.push_back(read16(glyph, at + 2));
            at += 4 + ((flags & wordArgs) ? 4 : 2) + ((flags & scale) ? 2 : 0) + ((flags & xyScale) ? 4 : 0)
                + ((flags & matrix) ? 8 : 0);
        }
        return out;
    }

private:
    quint32 offset(quint32 g) const
    {
        const auto at = static_cast<qsizetype>(g);
        // Short offsets are stored halved, so a stored 120 places the glyph at byte 240.
        return long_ ? read32(loca_, 4 * at) : 2U * read16(loca_, 2 * at);
    }
    QByteArray glyf_;
    QByteArray loca_;
    bool long_;
    quint16 count_;
};

// The face as a TrueType file holding only the outlines of `used` and of the glyphs they are
// drawn from: every glyph keeps its number (the text names glyphs by number), the others are
// empty. The checksums are those of the file made.
QByteArray faceFile(const QRawFont& face, const std::set<quint32>& used)
{
    const Outlines outlines(face);
    std::set<quint32> kept { 0 }; // .notdef keeps its box
    std::vector<quint32> pending(used.begin(), used.end());
    // A work list gathers the kept glyphs: each newly kept composite adds its parts, which are
    // kept in turn; a glyph already kept is not opened again.
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        if (g < outlines.count() && kept.insert(g).second)
            for (const quint32 part : Outlines::parts(outlines.glyph(g)))
                pending.push_back(part);
    }
    QByteArray glyf;
    QByteArray loca;
    // Every glyph keeps its loca entry, so numbers stay as in the face; a dropped glyph gets the
    // same offset as the next, so its length is zero. Kept glyphs are padded to four bytes to
    // match the long offsets set in head below.
    for (quint32 g = 0; g < outlines.count(); ++g) {
        put32(loca, static_cast<quint32>(glyf.size()));
        if (kept.contains(g)) {
            glyf += outlines.glyph(g);
            glyf.append((4 - glyf.size() % 4) % 4, '\0');
        }
    }
    // The closing entry ends the last glyph's span.
    put32(loca, static_cast<quint32>(glyf.size()));
    // widths of glyphs that are not shown do not matter (the PDF gives those shown): zeros pack well
    QByteArray hmtx = face.fontTable("hmtx");
    // hhea byte 34 counts the full metrics: the first that many glyphs have four bytes in hmtx
    // (advance and side bearing), the rest a two-byte side bearing only. With 100 full metrics,
    // glyph 103 sits at 4 × 100 + 2 × 3 = 406.
    const qsizetype metrics = read16(face.fontTable("hhea"), 34);
    for (qsizetype g = 0; g < outlines.count(); ++g) {
        if (kept.contains(static_cast<quint32>(g)))
            continue;
        const qsizetype at = g < metrics ? 4 * g : 4 * metrics + 2 * (g - metrics);
        const qsizetype size = g < metrics ? 4 : 2;
        if (at + size <= hmtx.size())
            hmtx.replace(at, size, QByteArray(size, '\0'));
    }
    QByteArray head = face.fontTable("head");
    if (head.size() >= 54) {
        head.replace(8, 4, QByteArray(4, '\0')); // checkSumAdjustment: set below, summed as zero
        head[50] = 0; // indexToLocFormat: long offsets
        head[51] = 1;
    }

    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : faceTables) {
        const QByteArray name(tag);
        const QByteArray data = name == "glyf" ? glyf
            : name == "loca"                   ? loca
            : name == "hmtx"                   ? hmtx
            : name == "head"                   ? head
                                               : face.fontTable(tag);
        // A table the face lacks is left out, so the directory may hold fewer than twelve tables.
        if (!data.isEmpty())
            tables.emplace_back(name, data);
    }
    // The directory's search fields: power is the largest power of two not above the count, log
    // its exponent. With 12 tables: power 8, log 3, searchRange 128, rangeShift 12 × 16 − 128 =
    // 64.
    const auto count = static_cast<quint16>(tables.size());
    quint16 power = 1;
    quint16 log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, static_cast<quint16>(power * 16));
    put16(out, log);
    put16(out, static_cast<quint16>(count * 16 - power * 16));
    // Table data starts after the 12-byte header and one 16-byte directory entry per table; each
    // offset advances by the table's size rounded up to four, matching the padding appended below.
    quint32 offset = 12 + 16 * count;
    qsizetype headAt = -1;
    for (const auto& [tag, data] : tables) {
        if (tag == "head")
            headAt = offset;
        out.append(tag);
        put32(out, checksum(data));
        put32(out, offset);
        put32(out, static_cast<quint32>(data.size()));
        offset += static_cast<quint32>((data.size() + 3) / 4 * 4);
    }
    for (const auto& [tag, data] : tables) {
        out.append(data);
        out.append((4 - data.size() % 4) % 4, '\0');
    }
    // head was summed with checkSumAdjustment zero; the value stored there is the TrueType
    // format's constant minus the checksum of the whole file.
    if (headAt >= 0)
        qToBigEndian<quint32>(0xB1B0AFBA - checksum(out), out.data() + headAt + 8);
    return out;
}

// The six capitals a subset's name begins with, different for different subsets.
QByteArray subsetTag(const std::map<quint32, QString>& glyphs)
{
    quint32 hash = 2166136261U; // FNV-1a over the glyph numbers
    for (const auto& entry : glyphs)
        hash = (hash ^ entry.first) * 16777619U;
    QByteArray tag;
    // Six base-26 digits of the hash, lowest first, each as a letter A to Z.
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += static_cast<char>('A' + hash % 26);
    return tag;
}

QByteArray utf16Hex(const QString& text)
{
    // A UTF-16 PDF string in hex: the FEFF mark, then four uppercase hex digits per UTF-16 unit,
    // so "A" gives "FEFF0041"; a character outside the basic plane gives its two surrogates.
    QByteArray out = "FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

} // namespace

PdfFile::PdfFile(const QString& path, QSizeF pagePoints)
    : file_(path)
    , page_(pagePoints)
{
    ok_ = file_.open(QIODevice::WriteOnly);
    offsets_.resize(3); // 1 the catalog, 2 the page tree: written last
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

PdfFile::~PdfFile() = default;

bool PdfFile::embeddable(const QRawFont& face)
{
    return face.isValid() && !face.fontTable("glyf").isEmpty() && !face.fontTable("loca").isEmpty();
}

void PdfFile::write(const QByteArray& bytes)
{
    // After the first failed or short write nothing more is written, but offset_ keeps counting;
    // finish reports the failure.
    if (ok_ && file_.write(bytes) != bytes.size())
        ok_ = false;
    offset_ += bytes.size();
}

int PdfFile::object()
{
    // The object takes the next number and the offset where its header starts: with numbers 0 to 5
    // taken, it becomes object 6.
    offsets_.push_back(offset_);
    const int n = static_cast<int>(offsets_.size()) - 1;
    write(QByteArray::number(n) + " 0 obj\n");
    return n;
}

void PdfFile::writeStream(int number, const QByteArray& data, const QByteArray& dictionary)
{
    // an empty stream is written as it is: packing nothing gives no zlib stream at all
    const QByteArray packed = data.isEmpty() ? data : deflated(data, 6);
    // This number was reserved earlier, so its offset is set in place instead of appended.
    offsets_[static_cast<size_t>(number)] = offset_;
    // /Length counts the packed bytes; /Filter appears only when something was packed.
    write(QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(packed.size())
        + (data.isEmpty() ? " " : " /Filter /FlateDecode ") + dictionary + ">>\nstream\n");
    write(packed);
    write("\nendstream\nendobj\n");
}

void PdfFile::beginPage()
{
    // Beginning a page while one is open ends the open one first, so its content is written.
    if (inPage_)
        endPage();
    inPage_ = true;
    content_.clear();
}

void PdfFile::fillRect(const QRectF& rect, const QColor& colour)
{
    // PDF measures y up from the page's bottom: on an 842-point page a rectangle whose bottom is
    // at 100 starts at 742. The fill is set back to black (0 g) afterwards, so what follows is
    // filled black.
    content_ += number(colour.redF()) + ' ' + number(colour.greenF()) + ' ' + number(colour.blueF()) + " rg "
        + number(rect.x()) + ' ' + number(page_.height() - rect.bottom()) + ' ' + number(rect.width()) + ' '
        + number(rect.height()) + " re f 0 g\n";
}

void PdfFile::lines(const std::vector<std::pair<QPointF, QPointF>>& segments, double width)
{
    if (segments.empty())
        return;
    // All segments form one path with one line width, stroked once by S.
    content_ += number(width) + " w";
    for (const auto& [a, b] : segments)
        content_ += ' ' + number(a.x()) + ' ' + number(page_.height() - a.y()) + " m " + number(b.x()) + ' '
            + number(page_.height() - b.y()) + " l";
    content_ += " S\n";
}

PdfFile::Face& PdfFile::face(const QRawFont& raw)
{
    // Faces are told apart by family, style and weight; two raws differing only in size share one
    // face.
    const QString key = raw.familyName() + u'/' + raw.styleName() + u'/' + QString::number(int(raw.weight()));
    if (Face* known = faceByName_.value(key))
        return *known;
    auto made = std::make_unique<Face>();
    made->raw = raw;
    made->raw.setPixelSize(raw.unitsPerEm()); // advances in the face's own units
    // The Type0 font's number is reserved now so that pages can name it; fontObjects writes its
    // object.
    offsets_.push_back(0); // the font's object, written at the end
    made->number = static_cast<int>(offsets_.size()) - 1;
    faces_.push_back(std::move(made));
    faceByName_.insert(key, faces_.back().get());
    return *faces_.back();
}

bool PdfFile::text(
    const QRawFont& raw, double points, QPointF origin, const QString& text, double width, const QRectF& clip)
{
    Face& f = face(raw);
    // Runs are cached by the original text, so a repeated text is turned into glyphs once.
    auto run = f.runs.find(text);
    if (run == f.runs.end()) {
        Face::Run made;
        QString shown = text;
        for (QChar& c : shown)
            if (c.unicode() < 0x20) {
                c = u' '; // a tab or line break in a name prints as a space
                made.control = true;
            }
        const QList<quint32> glyphs = f.raw.glyphIndexesForString(shown);
        made.glyphs.reserve(glyphs.size() * 4);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const quint32 g = glyphs[i];
            if (g == 0 && shown.at(i).isLowSurrogate())
                continue; // the pair's glyph stands at its first half
            // Glyph 0 means the face has no glyph for the character; such a run is marked
            // incomplete, and text returns false without drawing it.
            if (g == 0)
                made.complete = false;
            // Each glyph is written as four hex digits, the two-byte Identity-H code, which is the
            // glyph number itself.
            made.glyphs += QByteArray::number(g, 16).rightJustified(4, '0');
            // On a glyph's first use, its text (both units of a surrogate pair) is kept for the
            // ToUnicode map and its advance in face units for the widths.
            auto [it, fresh] = f.glyphs.try_emplace(g);
            if (fresh) {
                it->second = shown.mid(i, shown.at(i).isHighSurrogate() && i + 1 < shown.size() ? 2 : 1);
                f.advances.insert(g, f.raw.advancesForGlyphIndexes(QList<quint32> { g }).value(0).x());
            }
            made.units += f.advances.value(g);
            ++made.count;
        }
        run = f.runs.insert(text, made);
    }
    if (!run->complete)
        return false;
    const QByteArray& hex = run->glyphs;
    const double units = run->units;
    const int count = run->count;
    // the layout measured the text with the advances of the screen's rendering, a little wider
    // than the face's own: the gaps between the glyphs make up the difference; a tab's width,
    // which the layout measured to its tab stop, is no such difference and would spread the
    // letters apart, so such a text keeps the face's own advances
    const double spacing = count > 1 && !run->control ? (width - units * points / raw.unitsPerEm()) / (count - 1) : 0;
    const bool clipped = !clip.isEmpty();
    // q and Q bound the clip path (re W n), so it ends with this text.
    if (clipped)
        content_ += "q " + number(clip.x()) + ' ' + number(page_.height() - clip.bottom()) + ' ' + number(clip.width())
            + ' ' + number(clip.height()) + " re W n\n";
    // Tc adds the gap after each glyph; Td places the baseline origin with y flipped.
    content_ += "BT /F" + QByteArray::number(f.number) + ' ' + number(points) + " Tf " + number(spacing) + " Tc "
        + number(origin.x()) + ' ' + number(page_.height() - origin.y()) + " Td <" + hex + "> Tj ET\n";
    if (clipped)
        content_ += "Q\n";
    return true;
}

void PdfFile::endPage()
{
    // The content stream takes the next number, and the page object follows it.
    offsets_.push_back(0);
    const int contents = static_cast<int>(offsets_.size()) - 1;
    writeStream(contents, content_);
    QByteArray fonts;
    // The page's resources name each face made so far as /F followed by its object number.
    for (const auto& f : faces_)
        fonts += "/F" + QByteArray::number(f->number) + ' ' + QByteArray::number(f->number) + " 0 R ";
    const int page = object();
    write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page_.width()) + ' ' + number(page_.height())
        + "] /Contents " + QByteArray::number(contents) + " 0 R /Resources << /Font << " + fonts
        + ">> /ProcSet [/PDF /Text] >> >>\nendobj\n");
    pages_.push_back(page);
    inPage_ = false;
}

void PdfFile::fontObjects(const Face& f)
{
    const double em = f.raw.unitsPerEm();
    // PDF font widths and boxes are in thousandths of the em: with 2048 units to the em, an
    // advance of 1024 becomes 500.
    const auto scaled = [&](double units) { return number(units * 1000 / em); };
    QString name = f.raw.familyName().remove(u' ');
    if (f.raw.weight() >= QFont::Bold)
        name += u"-Bold"_s;
    // A subset font's name is tag + '+' + name; the tag comes from the glyph numbers, so different
    // subsets of one face are named apart.
    const QByteArray base = subsetTag(f.glyphs) + '+' + name.toLatin1();

    // widths and the text of each glyph used
    QByteArray widths;
    QByteArray map;
    int inBlock = 0;
    QByteArray block;
    const auto flush = [&] {
        if (inBlock > 0)
            map += QByteArray::number(inBlock) + " beginbfchar\n" + block + "endbfchar\n";
        inBlock = 0;
        block.clear();
    };
    for (const auto& [glyph, text] : f.glyphs) {
        widths += QByteArray::number(glyph) + " [" + scaled(f.advances.value(glyph)) + "] ";
        // mid(4) drops the FEFF mark from the glyph's text.
        block += '<' + QByteArray::number(glyph, 16).rightJustified(4, '0') + "> <" + utf16Hex(text).mid(4) + ">\n";
        // A bfchar block holds at most 100 entries, so the map is flushed every 100 glyphs and the
        // rest after the loop.
        if (++inBlock == 100)
            flush();
    }
    flush();
    const QByteArray toUnicode = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                                 "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                                 "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        + map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

    const QByteArray head = f.raw.fontTable("head");
    const auto signed16 = [&](int at) {
        return head.size() >= at + 2 ? static_cast<qint16>(qFromBigEndian<quint16>(head.constData() + at)) : 0;
    };
    // head bytes 36 to 42 are the signed xMin, yMin, xMax and yMax, scaled like the widths.
    const QByteArray box = '[' + scaled(signed16(36)) + ' ' + scaled(signed16(38)) + ' ' + scaled(signed16(40)) + ' '
        + scaled(signed16(42)) + ']';

    offsets_.push_back(0);
    const int file = static_cast<int>(offsets_.size()) - 1;
    std::set<quint32> used;
    for (const auto& entry : f.glyphs)
        used.insert(entry.first);
    const QByteArray data = faceFile(f.raw, used);
    // /Length1 is the font file's unpacked size.
    writeStream(file, data, "/Length1 " + QByteArray::number(data.size()) + ' ');
    offsets_.push_back(0);
    const int unicode = static_cast<int>(offsets_.size()) - 1;
    writeStream(unicode, toUnicode);
    const int descriptor = object();
    write("<< /Type /FontDescriptor /FontName /" + base + " /Flags 32 /FontBBox " + box + " /ItalicAngle 0 /Ascent "
        + scaled(f.raw.ascent()) + " /Descent " + scaled(-f.raw.descent()) + " /CapHeight " + scaled(f.raw.capHeight())
        + " /StemV 80 /FontFile2 " + QByteArray::number(file) + " 0 R >>\nendobj\n");
    const int cid = object();
    // CIDToGIDMap is Identity because the codes in the text are the glyph numbers.
    write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base
        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
        + QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 1000 /W [" + widths + "] >>\nendobj\n");
    // The Type0 font comes last, at the number reserved in face(), naming the CIDFont and the
    // ToUnicode stream written before it.
    offsets_[static_cast<size_t>(f.number)] = offset_;
    write(QByteArray::number(f.number) + " 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /" + base
        + " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cid) + " 0 R] /ToUnicode "
        + QByteArray::number(unicode) + " 0 R >>\nendobj\n");
}

bool PdfFile::finish(const QString& title, const QString& creator)
{
    if (inPage_)
        endPage();
    if (pages_.empty()) { // a PDF has at least one page
        beginPage();
        endPage();
    }
    // Faces are written only after the last page, when every glyph any page used is in their maps.
    for (const auto& f : faces_)
        fontObjects(*f);
    QByteArray kids;
    for (const int p : pages_)
        kids += QByteArray::number(p) + " 0 R ";
    // The page tree and catalog take the numbers 2 and 1 reserved in the constructor.
    offsets_[2] = offset_;
    write(
        "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages_.size()) + " >>\nendobj\n");
    offsets_[1] = offset_;
    write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    const int info = object();
    write("<< /Title <" + utf16Hex(title) + "> /Creator <" + utf16Hex(creator) + "> /Producer <" + utf16Hex(creator)
        + "> /CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss"_s).toLatin1()
        + "Z) >>\nendobj\n");
    const qint64 xref = offset_;
    // Entry 0 heads the free list; each other entry is ten offset digits, generation 00000 and
    // "n", with a space before the newline so each line is 20 bytes.
    QByteArray table = "xref\n0 " + QByteArray::number(offsets_.size()) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets_.size(); ++i)
        table += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte offset of the table, taken before it was written.
    write(table + "trailer\n<< /Size " + QByteArray::number(offsets_.size()) + " /Root 1 0 R /Info "
        + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    if (!ok_) { // the unfinished file goes with the object
        error_ = file_.errorString();
        return false;
    }
    return commitWhole(file_, &error_); // the file takes its place only now
}

} // namespace tabel::report
