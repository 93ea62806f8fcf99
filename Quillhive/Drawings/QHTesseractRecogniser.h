#pragma once
// Handwriting read with Tesseract: the recogniser the application registers for the core's
// handwriting reader, so that the core and the command-line entry never link it.

#include "QHCore/Drawings/QHHandwritingReader.h"

#include <QString>

class QHTesseractRecogniser : public QHHandwritingReader::Recogniser {
public:
    // The folder of trained data: $TESSDATA_PREFIX, else the system's.
    QHTesseractRecogniser();

    QStringList supportedLanguages() const override;
    std::optional<QList<QHHandwritingReader::Piece>> pieces(
        const QImage &image, const QStringList &languages) const override;

    // A trained data name ("eng", "chi_sim") as a language identifier ("en", "zh-Hans").
    static QString identifier(const QString &trainedName);
    // Makes it the core's recogniser.
    static void registerShared();

private:
    // The installed trained data by identifier, in name order.
    QList<QPair<QString, QString>> installed() const;
    QString m_dataPath;
};
