/*
 * Turns a set of version files into the entries a history shows. build() sorts the versions, reads
 * their files through read(), looks up snapshot names by nameKey() and folds neighbours with equal
 * bodies. A file that cannot be read or parsed becomes an entry without a body instead of stopping
 * the list. Nothing is kept between calls.
 */
#include "QHVersionList.h"

#include "QHPlatform/QHUnicode.h"

#include <QFile>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

QHVersionText QHVersionList::read(const QString &path)
{
    QHVersionText result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QHVersionText::Error::unreadable;
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll() hands back whatever it got before a failure, so the error state is checked to keep
    // a partial text from passing as the version.
    if (file.error() != QFileDevice::NoError) {
        result.error = QHVersionText::Error::unreadable;
        return result;
    }
    // Stateless makes a multi-byte sequence cut off at the end of the file count as an error; the
    // decoding itself runs in the conversion to QString, so hasError() must come after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        result.error = QHVersionText::Error::unreadable;
        return result;
    }
    try {
        // Nearly every version holds a block of ours; the general reading is for the others.
        try {
            QHFileFrontMatter::Document document = QHFileFrontMatter::parseDocument(text);
            result.frontMatter = std::move(document.frontMatter);
            result.body = std::move(document.body);
            return result;
        } catch (const std::exception &) {
        }
        QHFileFrontMatter::NoteText note = QHFileFrontMatter::readNote(text, QUuid());
        result.frontMatter = std::move(note.frontMatter);
        result.body = std::move(note.body);
    } catch (const std::exception &) {
        result.error = QHVersionText::Error::unparseable;
    }
    return result;
}

QList<QHFileVersion> QHVersionList::sortedNewestFirst(QList<QHFileVersion> versions)
{
    std::stable_sort(versions.begin(), versions.end(), [](const QHFileVersion &a, const QHFileVersion &b) {
        // Two undated versions answer false both ways and so count as equal, which keeps the
        // ordering valid for the sort.
        if (!a.modificationDate)
            return false;
        if (!b.modificationDate)
            return true;
        return *a.modificationDate > *b.modificationDate;
    });
    return versions;
}

// Dates at 1200 ms and 1900 ms both give key 1, so saves within the same second share a name.
qint64 QHVersionList::nameKey(const QDateTime &modified)
{
    // Whole seconds, truncated toward zero, as the names store keys them.
    return modified.toMSecsSinceEpoch() / 1000;
}

QHVersionListing QHVersionList::build(const QList<QHFileVersion> &versions, const Names &names)
{
    QHVersionListing listing;
    listing.total = int(versions.size());
    const QList<QHFileVersion> sorted = sortedNewestFirst(versions);

    struct Entry {
        bool isNamed = false;
        std::optional<QString> body;
    };
    const auto entryOf = [&names](const QHFileVersion &version) {
        Entry entry;
        entry.isNamed = version.modificationDate && names.contains(nameKey(*version.modificationDate));
        QHVersionText text = read(version.path);
        if (text.isRead())
            entry.body = QHUnicode::canonical(text.body);
        return entry;
    };

    // Unnamed bodies A, A, B, A give three entries with badges 2, 1, 1 and a total of 4: the last
    // A stays apart because only neighbours join.
    qsizetype i = 0;
    std::optional<Entry> next;
    while (i < sorted.size()) {
        const Entry head = next ? std::move(*next) : entryOf(sorted[i]);
        // Moving out of the optional leaves it engaged; without the reset a later head would be
        // taken from the stale entry.
        next.reset();
        int badge = 1;
        qsizetype j = i + 1;
        if (!head.isNamed && head.body) {
            while (j < sorted.size()) {
                Entry candidate = entryOf(sorted[j]);
                if (candidate.isNamed || !candidate.body || *candidate.body != *head.body) {
                    // The entry that ends the run leads the next one; its file is not read twice.
                    next = std::move(candidate);
                    break;
                }
                ++badge;
                ++j;
            }
        }
        listing.versions.append(sorted[i]);
        listing.badges.append(badge);
        i = j;
    }
    return listing;
}

QString QHVersionList::countText(int shown, int total)
{
    if (shown == 0)
        return QStringLiteral("No versions");
    if (shown == total)
        return QString::number(total) + (total == 1 ? QStringLiteral(" version") : QStringLiteral(" versions"));
    return QString::number(shown) + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" versions");
}
