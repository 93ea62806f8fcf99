/*
 * Turns a note's bytes into text, or refuses them with a reason.
 */
#include "QHNoteFileText.h"

#include <QStringDecoder>

std::optional<QString> QHNoteFileText::decode(const QByteArray &data, QString *reason)
{
    // NUL is valid UTF-8, so the decoder alone would accept it.
    if (data.contains('\0')) {
        if (reason)
            *reason = QStringLiteral("a binary file");
        return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a later
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError()) {
        if (reason)
            *reason = QStringLiteral("not UTF-8 text");
        return std::nullopt;
    }
    return text;
}
