#pragma once
// A live row object of the index: the values of one stored (or not yet stored) row, owned by one
// context. Field writes mark the field changed and notify that field's observers; equality of
// rows is the store's identity of the row (see QHModelContext).

#include "QHCore/Index/QHModelSchema.h"

#include <QBitArray>
#include <QHash>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVarLengthArray>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QHModelContext;

// The relationship slots of one row by field index: a row has one or two, so they sit inline in
// the row rather than in a hash of their own (a fetch makes hundreds of thousands of rows).
template <typename T> class QHFieldSlots {
    struct Entry {
        int first;
        T second;
    };
    using Entries = QVarLengthArray<Entry, 1>;

public:
    // The slot of the field, made empty when missing; making one may move the others.
    T &operator[](int field)
    {
        for (Entry &entry : m_entries) {
            if (entry.first == field)
                return entry.second;
        }
        m_entries.append(Entry { field, T {} });
        return m_entries.back().second;
    }
    T value(int field) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.first == field)
                return entry.second;
        }
        return T {};
    }
    void clear() { m_entries.clear(); }

    template <typename Base, typename Value> class Iterator {
    public:
        explicit Iterator(Base base)
            : m_base(base)
        {
        }
        int key() const { return m_base->first; }
        Value &operator*() const { return m_base->second; }
        Value *operator->() const { return &m_base->second; }
        Iterator &operator++()
        {
            ++m_base;
            return *this;
        }
        bool operator==(const Iterator &other) const { return m_base == other.m_base; }
        bool operator!=(const Iterator &other) const { return m_base != other.m_base; }

    private:
        Base m_base;
    };
    using iterator = Iterator<typename Entries::iterator, T>;
    using const_iterator = Iterator<typename Entries::const_iterator, const T>;

    iterator begin() { return iterator(m_entries.begin()); }
    iterator end() { return iterator(m_entries.end()); }
    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    Entries m_entries;
};

class QHModelRow : public std::enable_shared_from_this<QHModelRow> {
public:
    using Observer = std::function<void(int fieldIndex)>;

    virtual ~QHModelRow();
    QHModelRow(const QHModelRow &) = delete;
    QHModelRow &operator=(const QHModelRow &) = delete;

    const QHEntityDescription &entity() const { return m_entity; }
    // The store's key of the row; 0 while it has not been saved.
    qint64 persistentID() const { return m_pk; }
    // The context that inserted or fetched the row; none for a new row not yet inserted.
    QHModelContext *context() const { return m_context; }
    bool isDeleted() const { return m_deleted; }

    // Called with the field's index after every write of it; returns a token for removal.
    int addObserver(Observer observer);
    void removeObserver(int token);

    // The stored value of a field by name, in the row's own types (absent: an invalid QVariant).
    QVariant value(const QString &fieldName) const { return m_values.value(m_entity.fieldIndex(fieldName)); }

protected:
    explicit QHModelRow(const QHEntityDescription &entity);

    const QVariant &value(int field) const { return m_values[field]; }
    void setValue(int field, const QVariant &value);
    // The defaults of the description; fields without one stay absent.
    void applyDefaults();

    QString string(int field) const { return m_values[field].toString(); }
    qint64 int64(int field) const { return m_values[field].toLongLong(); }
    bool boolean(int field) const { return m_values[field].toBool(); }
    QUuid uuid(int field) const { return m_values[field].toUuid(); }
    QDateTime date(int field) const { return m_values[field].toDateTime(); }
    QStringList stringList(int field) const { return m_values[field].toStringList(); }
    std::optional<QString> optionalString(int field) const;
    std::optional<QDateTime> optionalDate(int field) const;
    std::optional<QUuid> optionalUuid(int field) const;

    template <class Optional> void setOptional(int field, const Optional &value)
    {
        setValue(field, value ? QVariant::fromValue(*value) : QVariant());
    }

    // Relationship ends, kept in step with the other end by the context's rules.
    std::shared_ptr<QHModelRow> toOne(int field) const;
    void setToOne(int field, const std::shared_ptr<QHModelRow> &target);
    QList<std::shared_ptr<QHModelRow>> toMany(int field) const;
    void addToMany(int field, const std::shared_ptr<QHModelRow> &other);
    void removeFromMany(int field, const std::shared_ptr<QHModelRow> &other);

    template <class T> static QList<std::shared_ptr<T>> cast(const QList<std::shared_ptr<QHModelRow>> &rows)
    {
        QList<std::shared_ptr<T>> result;
        result.reserve(rows.size());
        for (const auto &row : rows)
            result.append(std::static_pointer_cast<T>(row));
        return result;
    }

private:
    friend class QHModelContext;
    friend class QHModelRelations;

    struct ToOne {
        qint64 pk = 0;
        std::shared_ptr<QHModelRow> target;
        bool resolved = true;
    };
    // The rows at the other end of a to-many relationship, in order, with a membership set keyed
    // by ownership, so adding a row stays cheap however many the list already holds. The set is
    // made on the first membership question: lists that are only read never need it.
    struct ToMany {
        bool loaded = true;
        QList<std::weak_ptr<QHModelRow>> rows;
        mutable std::set<std::weak_ptr<QHModelRow>, std::owner_less<>> members;
        mutable bool indexed = false;

        bool contains(const QHModelRow *row) const;
        void append(const std::weak_ptr<QHModelRow> &row);
        // Drops the row and any row that no longer exists.
        void remove(const QHModelRow *row);
        void clear();
    };

    const QHEntityDescription &m_entity;
    QList<QVariant> m_values;
    QBitArray m_changed;
    qint64 m_pk = 0;
    QHModelContext *m_context = nullptr;
    bool m_deleted = false;
    QList<std::pair<int, Observer>> m_observers;
    QHFieldSlots<ToOne> m_toOne;
    QHFieldSlots<ToMany> m_toMany;
    int m_nextObserver = 1;
};

// Two references name one row when they are one object, or both name the same saved row of one
// store; a hash derived from that identity alone.
bool qhIsSameRow(const QHModelRow *a, const QHModelRow *b);
