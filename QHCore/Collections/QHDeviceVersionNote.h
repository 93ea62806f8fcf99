#pragma once
// What one installation tells the other devices of a collection about itself: platform, model,
// application version and build, the note-properties format it writes and the last day it was
// used there, kept as "device-<UUID>.json" in the collection's ".config" folder.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct QHDeviceVersionNote {
    QUuid device;
    QString platform;
    QString model;
    QString appVersion;
    QString build;
    int propertiesFormat = 0;
    // The local day, "yyyy-MM-dd".
    QString lastUsed;
    std::optional<QString> about;

    static constexpr int propertiesFormatCurrent = 1;
    static const QString &aboutText();

    static QString fileName(const QUuid &device);
    // Day, version, build and format joined by "|": a note is written again when this changes.
    QString writtenStamp() const;

    // Pretty-printed JSON with sorted keys.
    QByteArray encoded() const;
    // None when a key other than "about" is missing or has the wrong type.
    static std::optional<QHDeviceVersionNote> decode(const QByteArray &json);

    // Writes the note into the ".config" folder of the collection under coordination; false when
    // the folder could not be made or the file not written.
    static bool write(const QHDeviceVersionNote &note, const QString &toCollection);
    // Every readable note of the collection, in file-name order.
    static QList<QHDeviceVersionNote> readAll(const QString &inCollection);
    // The notes of devices that write an older properties format than `needing` and were used
    // in the last `withinDays` days (or on a day that does not read).
    static QList<QHDeviceVersionNote> devicesBehind(
        const QList<QHDeviceVersionNote> &notes, int needing, const QDateTime &today, int withinDays);

    friend bool operator==(const QHDeviceVersionNote &, const QHDeviceVersionNote &) = default;
};

size_t qHash(const QHDeviceVersionNote &note, size_t seed = 0);
