/*
 * Gives a test a temporary folder that stays registered as a collection for as long as the object
 * lives. Files come from write(), with note() to build their content, and index rows from addRow()
 * or a context. The two sides are independent, so a test that needs both a file and its row must
 * make both.
 */
#pragma once
// A collection folder registered in this process's registry, with its index store, for the tests
// of the note file service and its neighbours.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct QHTestCollection {
    QTemporaryDir folder;
    QHCollectionRecord record;

    explicit QHTestCollection(QHCollectionMode mode = QHCollectionMode::quillhive)
    {
        // Registration names the quillhive mode whatever the caller asked for; the requested mode
        // is stored by the setMode() that follows.
        record = QHCollectionStore::shared().registerCollection(QStringLiteral("Test"), std::nullopt, folder.path(),
            false, QHCollectionMode::quillhive, std::nullopt, false, false);
        setMode(mode);
    }
    // This runs before the folder member is destroyed, so the record is gone from the shared
    // registry before its directory is deleted.
    ~QHTestCollection() { QHCollectionStore::shared().remove(record.id); }

    void setMode(QHCollectionMode mode)
    {
        record.mode = mode;
        QHCollectionStore::shared().update(record);
    }
    QString path(const QString &relative) const { return QDir(folder.path()).filePath(relative); }
    QByteArray bytes(const QString &relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString &relative, const QByteArray &data) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        // A failed ASSERT leaves only this method; the calling test runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    std::unique_ptr<QHModelContext> context() const { return QHModelContainer::shared().newContext(record.id); }
    // A saved note row for a file of the collection.
    std::shared_ptr<QHNote> addRow(const QUuid &id, const QString &relative, bool trashed = false) const
    {
        auto context = this->context();
        auto note = QHNote::create(QFileInfo(relative).completeBaseName());
        note->setId(id);
        note->setFileURL(path(relative));
        note->setIsTrashed(trashed);
        context->insert(note);
        context->save();
        return note;
    }
    // Each line in extra must end with a line feed, or the closing --- would not stand on a line
    // of its own.
    static QByteArray note(const QUuid &id, const QString &body, const QString &extra = {})
    {
        // The application's own block always holds the body digest line.
        return (QStringLiteral("---\nid: %1\ncreated: 2024-05-01T09:30:00Z\nqh-hash: 0000000000000000\n%2---\n\n")
                    .arg(id.toString(QUuid::WithoutBraces), extra)
            + body)
            .toUtf8();
    }
};
