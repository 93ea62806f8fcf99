#pragma once
// Writes this installation's version note into the active collection once a quiet time has passed
// since the application last settled: at most once per day, version and collection.

#include "QHCore/Collections/QHDeviceVersionNote.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>

class QHUserDefaults;

class QHDeviceVersionNoteWriter : public QObject {
    Q_OBJECT
public:
    static inline const QString deviceKey = QStringLiteral("QHDeviceVersionNoteDevice");
    static inline const QString writtenKey = QStringLiteral("QHDeviceVersionNoteWritten");
    static inline const QString platformName = QStringLiteral("Linux");

    // The application's writer, made on first use on the main thread.
    static QHDeviceVersionNoteWriter &shared();
    explicit QHDeviceVersionNoteWriter(QObject *parent = nullptr);

    // What this machine is: the DMI product name, else the host name.
    static QString machineModel();

    QString model;
    // The host's judgement that the application is quiet, asked on the main thread when the
    // quiet time runs out.
    std::function<bool()> isSettled = [] { return true; };
    // Seconds between the last settling and the write.
    double quietTime = 10.0;
    QHUserDefaults *defaults;

    // This installation's random identifier, made and stored on first need.
    QUuid deviceID();
    QHDeviceVersionNote currentNote(const QDateTime &today);

    // (Re)starts the quiet time; the write follows when it runs out.
    void appSettled();
    // Cancels a pending write.
    void appBusy();

signals:
    // A write into the collection finished, on the main thread.
    void writeFinished(bool succeeded);

private:
    void writeCheck();
    void completeWrite(bool succeeded, const QString &collectionKey, const QString &stamp);
    QJsonObject writtenMap() const;

    QTimer *m_timer = nullptr;
    bool m_isWriting = false;
};
