/*
 * Recognises words in an image with Tesseract and reports each with its normalised box. The
 * trained data folder is settled at construction and listed anew on each request. Its file names
 * become language identifiers for callers, and pieces maps the wanted identifiers back to trained
 * names before it starts an engine of its own for the call.
 */
#include "Quillhive/Drawings/QHTesseractRecogniser.h"

#include <QDir>
#include <QLocale>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

QHTesseractRecogniser::QHTesseractRecogniser()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    m_dataPath = prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : prefix;
}

// The part before the first underscore is the language, all the rest the variant. "deu" gives
// "de", while "chi_sim_vert" has the variant "sim_vert", matches neither script and gives
// "zh-sim_vert".
QString QHTesseractRecogniser::identifier(const QString &trainedName)
{
    const QString base = trainedName.section(u'_', 0, 0);
    const QString variant = trainedName.section(u'_', 1);
    const QLocale::Language language = QLocale::codeToLanguage(base, QLocale::ISO639Part2);
    QString code = language == QLocale::AnyLanguage ? base : QLocale::languageToCode(language, QLocale::ISO639Part1);
    // A language without a two-letter code keeps its trained base name.
    if (code.isEmpty())
        code = base;
    if (variant == u"sim")
        return code + QStringLiteral("-Hans");
    if (variant == u"tra")
        return code + QStringLiteral("-Hant");
    return variant.isEmpty() ? code : code + u'-' + variant;
}

QList<QPair<QString, QString>> QHTesseractRecogniser::installed() const
{
    QList<QPair<QString, QString>> result;
    const QStringList files = QDir(m_dataPath).entryList({ QStringLiteral("*.traineddata") }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString name = file.chopped(int(qstrlen(".traineddata")));
        // Script detection and equations are no languages.
        if (name == u"osd" || name == u"equ")
            continue;
        result.append({ identifier(name), name });
    }
    return result;
}

QStringList QHTesseractRecogniser::supportedLanguages() const
{
    QStringList result;
    for (const auto &[id, name] : installed())
        result.append(id);
    return result;
}

// Nothing comes back when there is no image, no trained data or the engine fails; an empty list
// means that it ran and found no words.
std::optional<QList<QHHandwritingReader::Piece>> QHTesseractRecogniser::pieces(
    const QImage &image, const QStringList &languages) const
{
    QStringList names;
    const QList<QPair<QString, QString>> available = installed();
    for (const QString &language : languages)
        for (const auto &[id, name] : available)
            if (id == language)
                names.append(name);
    // If no wanted language is installed, English is tried, then the first trained data by name.
    if (names.isEmpty()) {
        for (const auto &[id, name] : available)
            if (name == u"eng")
                names.append(name);
    }
    if (names.isEmpty() && !available.isEmpty())
        names.append(available.first().second);
    if (names.isEmpty() || image.isNull())
        return std::nullopt;

    // One byte per pixel, as SetImage is told below. QImage pads rows to four bytes, so a 101
    // pixel row takes 104 and the real stride must be passed.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(m_dataPath.toLocal8Bit().constData(), names.join(u'+').toLatin1().constData(),
            tesseract::OEM_LSTM_ONLY)
        != 0)
        return std::nullopt;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    api->SetSourceResolution(300);
    if (api->Recognize(nullptr) != 0)
        return std::nullopt;
    QList<QHHandwritingReader::Piece> result;
    const std::unique_ptr<tesseract::ResultIterator> words(api->GetIterator());
    if (!words)
        return result;
    // Kept as qreal so the divisions below aren't integer ones. In a 1000 by 500 image, a word
    // from (100, 50) to (300, 100) gets x 0.1, y 1 - 0.2 = 0.8, width 0.2 and height 0.1.
    const qreal width = grey.width(), height = grey.height();
    do {
        const std::unique_ptr<char[]> text(words->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !words->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        // Normalised, with the origin at the lower left.
        const QRectF box(left / width, 1 - bottom / height, (right - left) / width, (bottom - top) / height);
        result.append({ QString::fromUtf8(text.get()), box });
    } while (words->Next(tesseract::RIL_WORD));
    api->End();
    return result;
}

void QHTesseractRecogniser::registerShared()
{
    QHHandwritingReader::setRecogniser(std::make_shared<QHTesseractRecogniser>());
}
