#pragma once
// The property schema of the active collection, kept in ".properties/schema.json" of its folder:
// a JSON array of definitions. The store adds the built-in definitions to what the file holds,
// caches the list and trusts it for 2 seconds after each look at the file's size and change time,
// checks every change against the name rules, refuses a read-only collection and a file it cannot
// read, and announces every change with "com.quillhive.propertySchemaChanged". A change reads the
// file strictly and writes it atomically while it holds the file's coordinated write, so that no
// other process's change in between is lost. Any thread may call it.

#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHPlatform/QHError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QHPropertySchemaError : public QHError {
public:
    enum class Case {
        protectedKeyCollision,
        duplicateName,
        notFound,
        builtInNotMutable,
        unusableName,
        schemaNotDownloaded,
        schemaUnreadable,
    };

    explicit QHPropertySchemaError(Case errorCase, QString name = {}, QUuid id = {})
        : m_case(errorCase)
        , m_name(std::move(name))
        , m_id(id)
    {
    }
    Case errorCase() const { return m_case; }
    // The name the error is about: the one refused, or for a duplicate the one already in the file.
    QString name() const { return m_name; }
    QUuid id() const { return m_id; }
    QString errorDescription() const override;
    friend bool operator==(const QHPropertySchemaError &a, const QHPropertySchemaError &b)
    {
        return a.m_case == b.m_case && a.m_name == b.m_name && a.m_id == b.m_id;
    }

private:
    Case m_case;
    QString m_name;
    QUuid m_id;
};

class QHPropertySchemaStore final : public QHPropertySchemaSource {
public:
    using Clock = std::function<QDateTime()>;

    static QHPropertySchemaStore &shared();
    // The shared store as the registered schema source (the application registers it at launch).
    static std::shared_ptr<QHPropertySchemaStore> sharedPointer();

    // ".properties/schema.json" of the active collection, worked out anew for every operation.
    static QString fileURL();

    // The built-in definitions, then the file's sorted by creation date (equal dates in file
    // order). Never fails: a file that cannot be read or decoded counts as empty.
    QList<QHPropertyDefinition> loadAll() override;
    // The first definition whose lower-cased name equals the lower-cased name.
    std::optional<QHPropertyDefinition> definition(const QString &name);

    // The changes throw QHNoteFileError (collectionReadOnly) first, then QHPropertySchemaError, or
    // the error of the coordination, encoding (QHJsonCodingError) or write; the file is then left
    // as it was and nothing is announced.
    void add(const QHPropertyDefinition &definition);
    // Replaces the definition with the same id.
    void update(const QHPropertyDefinition &definition);
    // Removes every definition with the id; an id not in the file rewrites the file unchanged.
    void remove(const QUuid &id);
    // Replaces the file's list (built-ins dropped) without reading it or applying the name rules.
    void saveAll(const QList<QHPropertyDefinition> &definitions);

    void invalidateCache() override;

    // unusableName when the name holds ":" or a line break, or starts with "-".
    static std::optional<QHPropertySchemaError> unusableName(const QString &name);

    // The file's bytes: the pretty-printed array. Throws QHJsonCodingError.
    static QByteArray encode(const QList<QHPropertyDefinition> &definitions);
    // None unless the bytes are an array whose every element is a definition.
    static std::optional<QList<QHPropertyDefinition>> decode(const QByteArray &bytes);

    // The clock the cache's 2 seconds are measured on; the system clock when none is set.
    void setClockForTesting(Clock clock);

private:
    QHPropertySchemaStore() = default;
    QDateTime now() const;
    // Reads, changes and writes the file while holding its coordinated write.
    void change(const std::function<QList<QHPropertyDefinition>(QList<QHPropertyDefinition>)> &edit, bool readFirst);

    mutable std::mutex m_lock;
    std::optional<QList<QHPropertyDefinition>> m_cached;
    std::optional<QString> m_cachedStamp;
    // The collection folder the cached list was read from.
    QString m_cachedFolder;
    QDateTime m_lastChecked;
    Clock m_clock;
};
