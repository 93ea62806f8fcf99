#include "QHTestSupport.h"

#include <QFile>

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

} // namespace QHTest
