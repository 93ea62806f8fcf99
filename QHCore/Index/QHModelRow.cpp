/*
 * Holds one row's field values in memory, resolves its relationships on demand and records changes
 * for a context to save. Values, change bits and relationship slots share the field index of the
 * entity description. A write updates memory first, then registers with the context if there is
 * one, then tells the observers. Relationships are read through the context on first use and
 * cached; later edits adjust the loaded caches at both ends, so they agree without another read.
 */
#include "QHModelRow.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"

QHModelRow::QHModelRow(const QHEntityDescription &entity)
    : m_entity(entity)
    , m_values(entity.fields.size())
    , m_changed(int(entity.fields.size()))
{
}

QHModelRow::~QHModelRow() = default;

void QHModelRow::applyDefaults()
{
    // Writes the values directly, so defaults set no change bit and reach no observer. Optional
    // fields stay invalid, which the optional getters return as nullopt.
    for (qsizetype i = 0; i < m_entity.fields.size(); ++i) {
        const QHFieldDescription &field = m_entity.fields[i];
        if (!field.isRelationship() && !field.isOptional)
            m_values[i] = field.defaultValue;
    }
}

int QHModelRow::addObserver(Observer observer)
{
    const int token = m_nextObserver++;
    m_observers.append({ token, std::move(observer) });
    return token;
}

void QHModelRow::removeObserver(int token)
{
    m_observers.removeIf([token](const auto &entry) { return entry.first == token; });
}

namespace {

void notify(const QList<std::pair<int, QHModelRow::Observer>> &observers, int field)
{
    // A copy: an observer may remove itself.
    const auto copy = observers;
    // An observer removed by another during this round is still called, because the round runs
    // over the copy.
    for (const auto &entry : copy)
        entry.second(field);
}

} // namespace

void QHModelRow::setValue(int field, const QVariant &value)
{
    m_values[field] = value;
    m_changed.setBit(field);
    if (m_context && m_pk > 0)
        m_context->m_changed.insert(this);
    if (!m_observers.isEmpty())
        notify(m_observers, field);
}

std::optional<QString> QHModelRow::optionalString(int field) const
{
    const QVariant &v = m_values[field];
    return v.isValid() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<QDateTime> QHModelRow::optionalDate(int field) const
{
    const QVariant &v = m_values[field];
    return v.isValid() ? std::optional(v.toDateTime()) : std::nullopt;
}

std::optional<QUuid> QHModelRow::optionalUuid(int field) const
{
    const QVariant &v = m_values[field];
    return v.isValid() ? std::optional(v.toUuid()) : std::nullopt;
}

std::shared_ptr<QHModelRow> QHModelRow::toOne(int field) const
{
    auto &slot = const_cast<QHModelRow *>(this)->m_toOne[field];
    if (!slot.resolved) {
        // Set before the lookup, so a null answer is remembered too and the context is not asked
        // again.
        slot.resolved = true;
        if (m_context && slot.pk > 0)
            slot.target = m_context->rowByPK(*QHModelSchema::entity(m_entity.fields[field].destination), slot.pk);
    }
    return slot.target;
}

namespace {

} // namespace

void QHModelRow::setToOne(int field, const std::shared_ptr<QHModelRow> &target)
{
    const QHFieldDescription &description = m_entity.fields[field];
    const QHEntityDescription &destination = *QHModelSchema::entity(description.destination);
    const int inverse = destination.fieldIndex(description.inverse);
    // The old target must be resolved before the slot is overwritten, or its loaded list would
    // keep this row. Moving a row from A to B takes it out of A's list and adds it to B's; a list
    // not yet loaded is left alone.
    if (const auto old = toOne(field); old && inverse >= 0) {
        auto &cache = old->m_toMany[inverse];
        if (cache.loaded)
            cache.remove(this);
    }
    auto &slot = m_toOne[field];
    slot.target = target;
    // The key is 0 for a null or unsaved target; the slot is marked resolved, so toOne returns the
    // pointer without looking up the key.
    slot.pk = target ? target->m_pk : 0;
    slot.resolved = true;
    if (target && inverse >= 0) {
        auto &cache = target->m_toMany[inverse];
        if (cache.loaded && !cache.contains(this))
            cache.append(weak_from_this());
    }
    m_changed.setBit(field);
    if (m_context && m_pk > 0)
        m_context->m_changed.insert(this);
    if (!m_observers.isEmpty())
        notify(m_observers, field);
}

QList<std::shared_ptr<QHModelRow>> QHModelRow::toMany(int field) const
{
    auto *self = const_cast<QHModelRow *>(this);
    auto &cache = self->m_toMany[field];
    if (!cache.loaded) {
        cache.loaded = true;
        cache.clear();
        if (m_context) {
            for (const auto &row : m_context->loadToMany(*self, m_entity.fields[field]))
                cache.append(row);
        }
    }
    QList<std::shared_ptr<QHModelRow>> result;
    result.reserve(cache.rows.size());
    for (const auto &weak : std::as_const(cache.rows)) {
        // The cache holds weak references: destroyed rows and rows marked deleted stay in it but
        // are skipped here.
        if (auto row = weak.lock(); row && !row->m_deleted)
            result.append(std::move(row));
    }
    return result;
}

void QHModelRow::addToMany(int field, const std::shared_ptr<QHModelRow> &other)
{
    const QHFieldDescription &description = m_entity.fields[field];
    const int inverse = other->m_entity.fieldIndex(description.inverse);
    // Called to load the cache, so that the duplicate test below sees stored members; a duplicate
    // then queues no pair and notifies nobody.
    toMany(field);
    auto &mine = m_toMany[field];
    if (mine.contains(other.get()))
        return;
    mine.append(other);
    if (auto &theirs = other->m_toMany[inverse]; theirs.loaded && !theirs.contains(this))
        theirs.append(weak_from_this());
    if (QHModelContext *context = m_context ? m_context : other->m_context)
        context->m_tagPairs.append({ shared_from_this(), other, true });
    if (!m_observers.isEmpty())
        notify(m_observers, field);
}

void QHModelRow::removeFromMany(int field, const std::shared_ptr<QHModelRow> &other)
{
    const QHFieldDescription &description = m_entity.fields[field];
    const int inverse = other->m_entity.fieldIndex(description.inverse);
    toMany(field);
    m_toMany[field].remove(other.get());
    if (auto &theirs = other->m_toMany[inverse]; theirs.loaded)
        theirs.remove(this);
    // The removal is queued even if the row was not a member. Adding and then removing leaves two
    // entries, true then false, in call order.
    if (QHModelContext *context = m_context ? m_context : other->m_context)
        context->m_tagPairs.append({ shared_from_this(), other, false });
    if (!m_observers.isEmpty())
        notify(m_observers, field);
}

bool qhIsSameRow(const QHModelRow *a, const QHModelRow *b)
{
    if (a == b)
        return true;
    // Two contexts hold separate objects for one stored row, so key, entity and store are
    // compared. Unsaved rows have key 0 and equal only themselves.
    if (!a || !b || a->persistentID() == 0 || a->persistentID() != b->persistentID() || &a->entity() != &b->entity())
        return false;
    const QHModelContext *ca = a->context();
    const QHModelContext *cb = b->context();
    return ca && cb && ca->store() == cb->store();
}

bool QHModelRow::ToMany::contains(const QHModelRow *row) const
{
    if (!row)
        return false;
    // The lookup set is built on the first membership test; from then on append and remove must
    // keep it in step with the list.
    if (!indexed) {
        members.insert(rows.cbegin(), rows.cend());
        indexed = true;
    }
    return members.find(row->weak_from_this()) != members.end();
}

void QHModelRow::ToMany::append(const std::weak_ptr<QHModelRow> &row)
{
    rows.append(row);
    if (indexed)
        members.insert(row);
}

void QHModelRow::ToMany::remove(const QHModelRow *row)
{
    rows.removeIf([this, row](const std::weak_ptr<QHModelRow> &weak) {
        const auto locked = weak.lock();
        // Expired entries go as well: removing B from A, expired, B leaves only A.
        if (locked && locked.get() != row)
            return false;
        if (indexed)
            members.erase(weak);
        return true;
    });
}

void QHModelRow::ToMany::clear()
{
    rows.clear();
    members.clear();
    indexed = false;
}
