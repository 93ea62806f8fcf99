#pragma once
// The Bike Board's fixture (tests/fixtures/BikeBoard: Plan.bike with 39 rows, Garden.bike with
// one) copied into a temporary folder, its due dates made relative to today.

#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include "QHCore/NoteFiles/QHBikeTaskScanner.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace QHBikeBoardFixture {

inline QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

struct Folder {
    QTemporaryDir temp;
    QString root;

    Folder()
    {
        root = QHBikeTaskScanner::standardisedPath(temp.filePath(QStringLiteral("Outlines")));
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("BikeBoard")), root);
        for (const QString &name : { QStringLiteral("Plan.bike"), QStringLiteral("Garden.bike") }) {
            QByteArray bytes = QHTest::readFile(path(name));
            bytes.replace("YESTERDAY", day(-1).toUtf8())
                .replace("TODAY", day(0).toUtf8())
                .replace("IN6", day(6).toUtf8())
                .replace("IN7", day(7).toUtf8());
            QHTest::writeFile(path(name), bytes);
        }
    }
    QString path(const QString &name) const { return root + u'/' + name; }
    QString plan() const { return path(QStringLiteral("Plan.bike")); }
    QString garden() const { return path(QStringLiteral("Garden.bike")); }
};

// The ids of every row of the outline file.
inline QSet<QString> ids(const QString &file)
{
    QSet<QString> found;
    const QString text = QString::fromUtf8(QHTest::readFile(file));
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral(R"re(<li id="([^"]+)")re")).globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(1));
    return found;
}

// The row of the file with the id, as a scan reads it now.
inline std::optional<QHBikeTaskEntry> scannedRow(const QString &file, const QString &id)
{
    for (const QHBikeTaskEntry &entry : QHBikeTaskScanner::tasks(QHTest::readFile(file), file))
        if (entry.bikeRowID == id)
            return entry;
    return std::nullopt;
}

// xmllint's verdict; true also where xmllint is not installed.
inline bool wellFormed(const QString &file)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file });
    if (!lint.waitForStarted())
        return true;
    lint.waitForFinished();
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

} // namespace QHBikeBoardFixture
