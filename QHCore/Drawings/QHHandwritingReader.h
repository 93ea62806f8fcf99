#pragma once
// Reads handwriting as typed text for the drawing editor's "Convert to Text": a picture of the
// strokes is read by the text recogniser the application registers (the core links none), its
// pieces are put into lines, and the arithmetic of where the text box goes and how large its type
// is. The reading blocks: call it off the main thread.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace QHHandwritingReader {

enum class Reader { textRecognition };
QString rawValue(Reader reader);

// One recognised piece: its text and its box in the picture's normalised coordinates (0 to 1 on
// both axes, origin at the lower left).
struct Piece {
    QString text;
    QRectF box;
    bool operator==(const Piece &) const = default;
};

// What reads text in a picture.
class Recogniser {
public:
    virtual ~Recogniser() = default;
    // The languages it can read, as language identifiers ("en", "de-DE").
    virtual QStringList supportedLanguages() const = 0;
    // The pieces read in the picture in the given languages (its default when empty); none when
    // the reading failed.
    virtual std::optional<QList<Piece>> pieces(const QImage &image, const QStringList &languages) const = 0;
};

// The application's recogniser; without one no text is ever found.
void setRecogniser(std::shared_ptr<const Recogniser> recogniser);
std::shared_ptr<const Recogniser> recogniser();

struct Words {
    QString text;
    Reader reader;
};

// The text of the strokes from a picture of them that the step renders on demand; none when no
// words were found.
std::optional<Words> words(qsizetype strokeCount, const std::function<std::optional<QImage>()> &picture);
// The text read in the picture, or none.
std::optional<QString> text(const QImage &image);

// The supported languages that match the preferred ones, in the preferred order: an equal one,
// else the first that shares its base language.
QStringList matchLanguages(const QStringList &preferred, const QStringList &supported);
// The pieces in reading order: lines top to bottom joined by line feeds, each left to right
// joined by spaces.
QString assemble(QList<Piece> pieces);

// Where the text box goes: under the writing, above it when that leaves the page, at the page's
// bottom when neither fits; never wider or taller than the page. y grows downwards.
QRectF textBoxFrame(const QSizeF &size, const QRectF &writing, const QRectF &page, qreal gap);
// Half the writing height per line, between 14 and 64 points.
qreal fontSize(qreal writingHeight, int lines);

} // namespace QHHandwritingReader
