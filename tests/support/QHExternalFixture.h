#pragma once
// The external-folder fixture tree (tests/fixtures/External, with the folder its link points out
// to beside it) copied into a temporary folder, links kept as links, so tests may change it.

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

class QHExternalFixture {
public:
    QHExternalFixture()
    {
        namespace fs = std::filesystem;
        const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
        for (const char *name : { "External", "ExternalOutside" })
            fs::copy(QFile::encodeName(QHTest::fixturePath(QString::fromLatin1(name))).toStdString(),
                QFile::encodeName(m_dir.path() + u'/' + QString::fromLatin1(name)).toStdString(), options);
    }

    // The copy of the folder that is registered.
    QString root() const { return m_dir.path() + QStringLiteral("/External"); }
    QString outside() const { return m_dir.path() + QStringLiteral("/ExternalOutside"); }
    QString path(const QString &relative) const { return root() + u'/' + relative; }

    // A file of that many zero bytes at the relative path.
    void makeFile(const QString &relative, qint64 size) const
    {
        QFile file(path(relative));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            ADD_FAILURE() << "cannot make " << relative.toStdString();
    }

private:
    QTemporaryDir m_dir;
};
