#pragma once
// For the tests of an open note following its file: outside writers as child processes, notices
// heard on the default center, and an editor model over a real text storage whose view registers
// each announced change as one undo step of its document.

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHTextStorage.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHEditorModel.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace QHDocumentTest {

// Runs a shell command in a child process with the file as "$1"; true when it exited cleanly.
inline bool runOutside(const QString &command, const QString &path)
{
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command, QStringLiteral("sh"), path });
    return child.waitForFinished(10000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// The user infos of one notification name, in the order posted.
struct Heard {
    explicit Heard(const QString &name)
    {
        QHNotificationCenter::defaultCenter().addObserver(name, &receiver,
            QHNotificationCenter::Delivery::postingThread,
            [this](const QHNotification &notification) { infos.append(notification.userInfo); });
    }
    QObject receiver;
    QList<QVariantMap> infos;
};

class FakeTextView : public QHEditorModelView {
public:
    FakeTextView(QHTextStorage &storage, QHDocument &document)
        : m_storage(storage)
        , m_document(document)
    {
    }
    bool allowsUndo() const override { return undoable; }
    void breakUndoCoalescing() override { ++breaks; }
    bool shouldChangeTextInRanges(const QList<QHRange> &, const QStringList &) override
    {
        QHUndoManager *undo = m_document.undoManager();
        undo->beginUndoGrouping(QStringLiteral("Typing"));
        undo->registerUndo(this, [this, before = m_storage.string()] {
            m_storage.replaceCharacters(QHRange { 0, m_storage.string().size() }, before);
        });
        return true;
    }
    void didChangeText() override { m_document.undoManager()->endUndoGrouping(); }

    bool undoable = true;
    int breaks = 0;

private:
    QHTextStorage &m_storage;
    QHDocument &m_document;
};

class FakeEditorModel : public QHEditorModel {
public:
    explicit FakeEditorModel(QHDocument &document)
        : view(storage, document)
        , m_document(document)
    {
        storage.replaceCharacters(QHRange { 0, 0 }, document.documentText);
    }
    void handStateToDocument() override { m_document.documentText = storage.string(); }
    void reloadFromDocument() override
    {
        ++reloads;
        storage.replaceCharacters(QHRange { 0, storage.string().size() }, m_document.documentText);
    }
    bool isHoisted() const override { return hoisted; }
    QHTextStorage *textStorage() override { return &storage; }
    QHEditorModelView *firstTextView() override { return &view; }

    QHTextStorage storage;
    FakeTextView view;
    bool hoisted = false;
    int reloads = 0;

private:
    QHDocument &m_document;
};

} // namespace QHDocumentTest
