#include "QHPropertyValueText.h"

#include "QHPlatform/QHUnicode.h"

#include <QStringList>

#include <clocale>
#include <cstdlib>
#include <locale.h>

QString QHPropertyValueText::oneLine(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    const auto takePiece = [&](qsizetype end) {
        const QString piece = QHUnicode::trimmedWhitespace(text.mid(start, end - start));
        if (!piece.isEmpty())
            pieces.append(piece);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (QHUnicode::isNewline(text.at(i).unicode())) {
            takePiece(i);
            start = i + 1;
        }
    }
    takePiece(text.size());
    return pieces.join(u' ');
}

std::optional<double> QHPropertyValueText::plainNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        // The C library would skip leading spaces and stop at anything beyond ASCII.
        if (c.unicode() > 0x7F || c.unicode() <= 0x20)
            return std::nullopt;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toLatin1();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}
