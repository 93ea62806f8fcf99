#pragma once
// Outlines as the note document reads and writes them: the outline format's loader and writer and
// its packages, installed by whoever provides the format. While nothing is installed an outline
// does not open, with a message that says so.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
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

    // A row's attributes that have no Markdown form, by name in the outline's order; the row is
    // named by its paragraph's id. An outline format that keeps none answers nothing.
    virtual QList<std::pair<QString, QString>> extraAttributes(const QUuid &rowID) const
    {
        Q_UNUSED(rowID)
        return {};
    }
    // The values rows of the outline give the attribute, for suggestions.
    virtual QStringList knownExtraAttributeValues(const QString &name) const
    {
        Q_UNUSED(name)
        return {};
    }
    // How the row shows each of its attachments.
    virtual QMap<QString, QString> attachmentModes(const QUuid &rowID) const
    {
        Q_UNUSED(rowID)
        return {};
    }
    // The row's id in the outline file, made now when it has none; none for a format without
    // row ids. A new id stays unsaved until the outline is written.
    virtual std::optional<QString> ensureRowID(const QUuid &rowID)
    {
        Q_UNUSED(rowID)
        return std::nullopt;
    }
    virtual bool isRowIDUnsaved(const QUuid &rowID) const
    {
        Q_UNUSED(rowID)
        return false;
    }
    // The row's paragraph id for a row id of the outline file; none when no row has it.
    virtual std::optional<QUuid> paragraphID(const QString &bikeRowID) const
    {
        Q_UNUSED(bikeRowID)
        return std::nullopt;
    }
    // One attribute of a row; none when the row does not have it.
    virtual std::optional<QString> extraAttributeValue(const QString &name, const QUuid &rowID) const
    {
        for (const auto &[key, value] : extraAttributes(rowID)) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }
    // Sets one attribute of a row; none removes it.
    virtual void setExtraAttribute(
        const QString &name, const std::optional<QString> &value, const QUuid &rowID, bool isTaskRow)
    {
        Q_UNUSED(name)
        Q_UNUSED(value)
        Q_UNUSED(rowID)
        Q_UNUSED(isTaskRow)
    }
    // Sets how the row shows the attachment with this source; none is the default.
    virtual void setAttachmentMode(const std::optional<QString> &stored, const QString &source, const QUuid &rowID)
    {
        Q_UNUSED(stored)
        Q_UNUSED(source)
        Q_UNUSED(rowID)
    }
    // When the row's task was done, as the outline writes it; none removes it.
    virtual std::optional<QString> doneTimestamp(const QUuid &rowID) const
    {
        Q_UNUSED(rowID)
        return std::nullopt;
    }
    virtual void setDoneTimestamp(const QUuid &rowID, const std::optional<QString> &value)
    {
        Q_UNUSED(rowID)
        Q_UNUSED(value)
    }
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
