#pragma once
// Outlines as the note document reads and writes them: the outline format's loader and writer and
// its packages, installed by whoever provides the format. While nothing is installed an outline
// does not open, with a message that says so.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

struct Paragraph;

// What an outline file holds beyond the editor's text (row identities, attributes), kept by the
// document so the outline is written back with them.
class QHOutlineRoundTrip {
public:
    virtual ~QHOutlineRoundTrip() = default;
    // The identity of the outline's root; HTML files that carry none are no outlines.
    virtual std::optional<QString> rootID() const = 0;
    virtual std::unique_ptr<QHOutlineRoundTrip> clone() const = 0;
    // Ties the outline's row identities to the editor's paragraphs once more.
    virtual void bind(QList<Paragraph> &) { }
};

class QHOutlineFiles {
public:
    struct Loaded {
        QString markdown;
        std::unique_ptr<QHOutlineRoundTrip> roundTrip;
    };

    virtual ~QHOutlineFiles() = default;

    // The editor's Markdown of an outline's bytes and what the write needs to restore. Throws a
    // QHError when the bytes are no outline. Main thread.
    virtual Loaded load(const QByteArray &data, bool forEditing) = 0;
    // The outline's bytes for the editor's text; the round trip is updated to what was written.
    // Throws a QHError. Runs off the main thread.
    virtual QByteArray serialize(const QString &markdown, const std::optional<QList<QUuid>> &lineIDs,
        const std::optional<QList<qint64>> &lineLengths, QHOutlineRoundTrip &roundTrip)
        = 0;
    // The bytes of the outline text inside a package (".biked", ".htmld"). Throws a QHError.
    virtual QByteArray readPackageText(const QString &packagePath) = 0;
    // Writes the outline text inside a package. Throws a QHError. Runs off the main thread.
    virtual void writePackageText(const QByteArray &data, const QString &packagePath) = 0;
    // Copies the package's other files (everything but its outline text) into the package at the
    // destination, before its text is written there. Throws a QHError. Runs off the main thread.
    virtual void carryForward(const QString &fromPackage, const QString &toPackage) = 0;

    // The installed format; null while there is none.
    static std::shared_ptr<QHOutlineFiles> installed();
    static void install(std::shared_ptr<QHOutlineFiles> files);
};
