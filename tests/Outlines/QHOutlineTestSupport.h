#pragma once
// What the outline tests share: fixture bytes, and the check of a written outline by the XML
// format's own reader (xmllint), with the file kept under the artifacts folder.

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace QHOutlineTest {

inline QByteArray fixture(const QString &name)
{
    QFile file(QHTest::fixturePath(QStringLiteral("Outlines/") + name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no fixture " << name.toStdString();
    return file.readAll();
}

// Keeps the bytes as Outlines/<name> in the artifacts folder and has xmllint read them; the
// answer is empty when they are well-formed, xmllint's complaint otherwise.
inline QString xmllintComplaint(const QByteArray &bytes, const QString &name)
{
    const QString folder = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"))
        + QStringLiteral("/Outlines");
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write ") + path;
    file.close();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (tool.isEmpty())
        return QStringLiteral("xmllint is missing (libxml2-utils)");
    QProcess process;
    process.start(tool, { QStringLiteral("--noout"), QStringLiteral("--nonet"), path });
    if (!process.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return {};
}

} // namespace QHOutlineTest
