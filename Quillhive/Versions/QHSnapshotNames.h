#pragma once
// Names the user gave saved versions of note files, kept in the settings as one object under
// "QHSnapshotNames": the key of a version is the file's path, "::" and the whole seconds since
// 1970 of its modification date (truncated toward zero), so two versions saved within one second
// share a name. Names are not trimmed here; callers trim. Main thread only.

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

class QHUserDefaults;

class QHSnapshotNames {
public:
    static inline const QString defaultsKey = QStringLiteral("QHSnapshotNames");

    // The store on the standard settings.
    static QHSnapshotNames &shared();
    explicit QHSnapshotNames(QHUserDefaults &defaults);

    static QString key(const QString &fileURL, const QDateTime &modified);
    std::optional<QString> name(const QString &fileURL, const QDateTime &modified) const;
    // Every name stored for the file, by the whole seconds of its version's date.
    QMap<qint64, QString> names(const QString &fileURL) const;
    // Stores the name, or removes the entry for no name or an empty one. The whole object is
    // written back every time; a stored value of another form is replaced.
    void setName(const std::optional<QString> &name, const QString &fileURL, const QDateTime &modified);

private:
    QHUserDefaults &m_defaults;
};
