#pragma once
// The project words of the active collection, kept in ".config/terminology.json" of its folder:
// the singular and plural words with the words used before. A change reads the file strictly and
// writes it atomically inside one coordinated write; it is refused while the file cannot be read.

#include "QHCore/Properties/QHProjectTerms.h"

#include <QByteArray>

class QHProjectTermsFile final : public QHProjectTermsSource {
public:
    static QString fileURL();

    // None when there is no file or it cannot be read or decoded (a download is asked for).
    std::optional<QHProjectTermsSnapshot> load() override;
    void change(
        const std::function<std::optional<QHProjectTermsSnapshot>(const std::optional<QHProjectTermsSnapshot> &)> &next)
        override;

    // The pretty-printed object, each previous list left out when empty.
    static QByteArray encode(const QHProjectTermsSnapshot &terms);
    static std::optional<QHProjectTermsSnapshot> decode(const QByteArray &bytes);
};
