#include "QHTestSupport.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <memory>

namespace QHTest {

QString fixturePath(const QString &relative)
{
    return QStringLiteral(QH_FIXTURES_DIR "/") + relative;
}

QString readFixture(const QString &relative)
{
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    // Bytes that reach the disk later would move the date again.
    file.flush();
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PostedNames::PostedNames()
{
    m_connection = QObject::connect(&QHNotificationCenter::defaultCenter(), &QHNotificationCenter::posted,
        [this](const QHNotification &notification) { names.append(notification.name); });
}

PostedNames::~PostedNames()
{
    QObject::disconnect(m_connection);
}

std::string icuDefaultZone()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

} // namespace QHTest
