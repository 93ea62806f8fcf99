/*
 * Gets text from a picture through a registered recogniser and works out the place and type size
 * of the text box. words obtains the picture from its caller and hands it to text, which matches
 * the languages, runs the recogniser and lets assemble order the pieces. The registered recogniser
 * is the only shared state and sits behind a mutex; the matching, ordering and layout functions
 * depend on their arguments alone.
 */
#include "QHCore/Drawings/QHHandwritingReader.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

Q_LOGGING_CATEGORY(qhHandwriting, "com.quillhive.Handwriting")

namespace QHHandwritingReader {

namespace {

QMutex recogniserLock;
std::shared_ptr<const Recogniser> registered;

// The part before the first hyphen or underscore, so "de-DE" gives "de"; empty when the identifier
// has no other characters.
QString baseOf(const QString &identifier)
{
    const QStringList parts = identifier.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

} // namespace

QString rawValue(Reader reader)
{
    switch (reader) {
    case Reader::textRecognition: return QStringLiteral("Tesseract's text recognition");
    }
    return {};
}

void setRecogniser(std::shared_ptr<const Recogniser> recogniser)
{
    const QMutexLocker locker(&recogniserLock);
    registered = std::move(recogniser);
}

// The returned copy keeps the recogniser alive during a reading even if another is registered
// meanwhile, and the lock is not held while it reads.
std::shared_ptr<const Recogniser> recogniser()
{
    const QMutexLocker locker(&recogniserLock);
    return registered;
}

std::optional<Words> words(qsizetype strokeCount, const std::function<std::optional<QImage>()> &picture)
{
    // Calling an empty std::function throws, so a missing step counts as no picture.
    const std::optional<QImage> image = picture ? picture() : std::nullopt;
    if (image && !image->isNull()) {
        if (const std::optional<QString> found = text(*image)) {
            qCInfo(qhHandwriting, "Convert to Text: read by Tesseract (%lld strokes)", qlonglong(strokeCount));
            return Words { *found, Reader::textRecognition };
        }
    }
    qCInfo(qhHandwriting, "Convert to Text: no words found (%lld strokes)", qlonglong(strokeCount));
    return std::nullopt;
}

std::optional<QString> text(const QImage &image)
{
    const std::shared_ptr<const Recogniser> reader = recogniser();
    if (!reader || image.isNull())
        return std::nullopt;
    const QStringList languages = matchLanguages(QLocale().uiLanguages(), reader->supportedLanguages());
    const std::optional<QList<Piece>> pieces = reader->pieces(image, languages);
    if (!pieces)
        return std::nullopt;
    // Pieces holding only white space count as no text.
    const QString result = assemble(*pieces).trimmed();
    return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
}

QStringList matchLanguages(const QStringList &preferred, const QStringList &supported)
{
    QStringList result;
    for (const QString &language : preferred) {
        std::optional<QString> found;
        for (const QString &candidate : supported) {
            if (candidate.compare(language, Qt::CaseInsensitive) == 0) {
                found = candidate;
                break;
            }
        }
        // The base language is tried only after the whole list has no equal entry, so "en-GB"
        // picks a supported "en-GB" even when "en-US" stands before it.
        if (!found) {
            const QString base = baseOf(language);
            for (const QString &candidate : supported) {
                if (!base.isEmpty() && baseOf(candidate).compare(base, Qt::CaseInsensitive) == 0) {
                    found = candidate;
                    break;
                }
            }
        }
        // Two preferences can lead to the same entry, as "de-DE" and "de-AT" both do to "de"; it
        // is listed once, at the earlier place.
        if (found && !result.contains(*found))
            result.append(*found);
    }
    return result;
}

QString assemble(QList<Piece> pieces)
{
    // Origin at the lower left: the highest middle is the top of the picture.
    std::stable_sort(pieces.begin(), pieces.end(),
        [](const Piece &a, const Piece &b) { return a.box.center().y() > b.box.center().y(); });
    QList<QList<Piece>> lines;
    for (const Piece &piece : std::as_const(pieces)) {
        if (!lines.isEmpty()) {
            // Comparing with the line's first piece, not its latest, stops a slanting row from
            // drifting into the next. With heights of 0.1 and middles at 0.80, 0.77 and 0.74, the
            // second joins (0.03 is under 0.05) and the third starts a new line (0.06).
            const Piece &first = lines.last().first();
            const qreal distance = std::abs(piece.box.center().y() - first.box.center().y());
            if (distance < std::max(piece.box.height(), first.box.height()) / 2) {
                lines.last().append(piece);
                continue;
            }
        }
        lines.append({ piece });
    }
    QStringList texts;
    for (QList<Piece> &line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const Piece &a, const Piece &b) { return a.box.left() < b.box.left(); });
        QStringList words;
        for (const Piece &piece : std::as_const(line))
            words.append(piece.text);
        texts.append(words.join(u' '));
    }
    return texts.join(u'\n');
}

QRectF textBoxFrame(const QSizeF &size, const QRectF &writing, const QRectF &page, qreal gap)
{
    const qreal width = std::min(size.width(), page.width());
    const qreal height = std::min(size.height(), page.height());
    qreal y = writing.bottom() + gap;
    // On a page from 0 to 800 with a gap of 10 and a box 120 high, writing from 600 to 700 would
    // put the box's bottom at 830, so it goes above, at 470. Writing from 50 to 750 leaves no room
    // there either, and the box sits at 680, over the writing.
    if (page.bottom() < y + height) {
        y = writing.top() - gap - height;
        if (y < page.top())
            y = page.bottom() - height;
    }
    // The width was limited to the page's first, so the right-hand limit cannot fall left of the
    // page.
    const qreal x = std::min(page.right() - width, std::max(writing.left(), page.left()));
    return QRectF(x, y, width, height);
}

qreal fontSize(qreal writingHeight, int lines)
{
    // Zero or negative line counts are treated as one, which avoids dividing by zero. A height of
    // 120 over 3 lines gives 20 points.
    const int n = lines < 2 ? 1 : lines;
    return std::min(std::max(writingHeight / n * 0.5, 14.0), 64.0);
}

} // namespace QHHandwritingReader
