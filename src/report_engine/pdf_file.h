#pragma once
// A PDF file written directly from the page model: one content stream per page with a text
// operator per item, and each TrueType face used embedded with the outlines of the glyphs used
// (with their widths and a ToUnicode map, so the text can be searched and copied). The file is
// written beside its place and takes it only when finished whole. Qt's PDF engine positions every glyph
// on its own, which makes a page ten times longer and costs a thousand-page report seconds.
// Only TrueType faces (with a glyf table) can be embedded, and only the characters they have;
// savePdf falls back to Qt's engine for anything else.
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSaveFile>
#include <QSizeF>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace tabel::report {

class PdfFile {
public:
    // A page size in points.
    PdfFile(const QString& path, QSizeF pagePoints);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Whether a face can be embedded (a TrueType face with its outlines).
    static bool embeddable(const QRawFont& face);

    void beginPage();
    // Coordinates in points from the page's top left.
    void fillRect(const QRectF& rect, const QColor& colour);
    void lines(const std::vector<std::pair<QPointF, QPointF>>& segments, double width);
    // Text with its baseline starting at `origin`, spaced to `width` (the width the layout
    // measured it at), cut at `clip` when that is not empty. False, and nothing written, when the
    // face lacks a character of it (the painter would take that one from another face).
    bool text(
        const QRawFont& raw, double points, QPointF origin, const QString& text, double width, const QRectF& clip = {});
    // Writes the file and puts it in its place; false, the earlier file as it was, when it could
    // not be written.
    bool finish(const QString& title, const QString& creator);
    // Why the file could not be written.
    const QString& error() const { return error_; }

private:
    struct Face {
        int number = 0;
        QRawFont raw;
        std::map<quint32, QString> glyphs; // used glyph → the text it stands for
        QHash<quint32, double> advances; // in the face's units
        struct Run {
            QByteArray glyphs; // as the text operator writes them
            double units = 0; // the advances' sum
            int count = 0;
            bool complete = true; // every character has its glyph
            bool control = false; // a tab or line break, measured by the layout wider than a space
        };
        QHash<QString, Run> runs; // each text once: a long report repeats its names and numbers
    };
    Face& face(const QRawFont& raw);
    void endPage();
    int object(); // the next object's number, its offset recorded
    void write(const QByteArray& bytes);
    void writeStream(int number, const QByteArray& data, const QByteArray& dictionary = {});
    void fontObjects(const Face& f);

    QSaveFile file_;
    bool ok_ = true;
    QString error_;
    qint64 offset_ = 0;
    std::vector<qint64> offsets_; // of objects 1…n
    QSizeF page_;
    QByteArray content_;
    bool inPage_ = false;
    std::vector<int> pages_; // page object numbers
    std::vector<std::unique_ptr<Face>> faces_;
    QHash<QString, Face*> faceByName_;
};

} // namespace tabel::report
