#pragma once
// What the note list shows (one sidebar entry) and in which of its eight orders.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QHUserDefaults;

class QHDocListFilter {
public:
    enum class Kind { tag, tagPrefix, savedQuery, allNotes, untagged, favourites, dailyNotes, archived, trash,
        lastSevenDays, openTasks };

    static QHDocListFilter tag(const QString &text) { return { Kind::tag, text, {} }; }
    static QHDocListFilter tagPrefix(const QString &path) { return { Kind::tagPrefix, path, {} }; }
    static QHDocListFilter savedQuery(const QUuid &id) { return { Kind::savedQuery, {}, id }; }
    static QHDocListFilter allNotes() { return { Kind::allNotes }; }
    static QHDocListFilter untagged() { return { Kind::untagged }; }
    static QHDocListFilter favourites() { return { Kind::favourites }; }
    static QHDocListFilter dailyNotes() { return { Kind::dailyNotes }; }
    static QHDocListFilter archived() { return { Kind::archived }; }
    static QHDocListFilter trash() { return { Kind::trash }; }
    static QHDocListFilter lastSevenDays() { return { Kind::lastSevenDays }; }
    static QHDocListFilter openTasks() { return { Kind::openTasks }; }

    Kind kind() const { return m_kind; }
    // The tag text or tag path of the two tag cases; empty otherwise.
    QString text() const { return m_text; }
    // The saved query's id; null otherwise.
    QUuid queryID() const { return m_id; }

    // Same case and, where there is one, the same payload (texts exactly, no normalisation).
    friend bool operator==(const QHDocListFilter &a, const QHDocListFilter &b);

private:
    QHDocListFilter(Kind kind, QString text = {}, QUuid id = {})
        : m_kind(kind)
        , m_text(std::move(text))
        , m_id(id)
    {
    }

    Kind m_kind = Kind::allNotes;
    QString m_text;
    QUuid m_id;
};

enum class QHDocSortOrder { manual, modifiedDate, modifiedDateOldest, creationDate, creationDateOldest, titleAZ,
    titleZA, dueDate };

namespace QHDocSort {

inline const QString defaultsKey = QStringLiteral("docListSortOrder");

QString rawValue(QHDocSortOrder order);
// The order whose raw value is exactly the text (case-sensitive); none for any other text.
std::optional<QHDocSortOrder> fromRawValue(const QString &text);
// The title of the order in the "Sort By" menu.
QString title(QHDocSortOrder order);
// The eight orders in declaration order.
const QList<QHDocSortOrder> &allCases();
// The order stored under "docListSortOrder"; a missing key, a value that is no string or a string
// that is no raw value give modifiedDate.
QHDocSortOrder loadStored(const QHUserDefaults &defaults);
void store(QHUserDefaults &defaults, QHDocSortOrder order);
// Whether rows show the creation date (the two creation orders) rather than the modification date.
bool showsCreationDate(QHDocSortOrder order);

} // namespace QHDocSort
