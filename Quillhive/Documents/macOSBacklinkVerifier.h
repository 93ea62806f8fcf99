#pragma once
// Answers where a wiki link of the editor points, from the index store: by the note id the link
// carries, or by its title. Each answer is worked out with a context of its own on the store, so
// the lookups may run on any thread; a store that cannot be read answers unknown.

#include "QHCore/Index/QHBacklinkTarget.h"
#include "QHCore/NoteFiles/QHNoteLoader.h"

#include <QString>
#include <QUuid>

#include <memory>

class QHModelStore;

class macOSBacklinkVerifier : public QHBacklinkVerifier {
public:
    explicit macOSBacklinkVerifier(std::shared_ptr<QHModelStore> modelContainer);
    ~macOSBacklinkVerifier() override = default;

    // The one note out of the trash with this id: verified; none: noTarget; more: multipleTargets.
    virtual QHBacklinkState lookupTarget(const QUuid &id) const;
    // One note titled so in any case: verified; several: multipleTargets; with no such note, the
    // notes titled so with an extension decide the same way; none at all: noTarget.
    virtual QHBacklinkState lookupTarget(const QString &title) const;

    // The core's questions: the same lookups, run on the shared thread pool.
    QFuture<QHBacklinkState> verify(const QUuid &noteID) override;
    QFuture<QHBacklinkState> verify(const QString &reference) override;

    const std::shared_ptr<QHModelStore> &modelContainer() const { return m_modelContainer; }

private:
    std::shared_ptr<QHModelStore> m_modelContainer;
};
