// A settings file as a crash, a sync tool or a hand edit may leave it: reading it never stops the
// program, every typed reading stays in range, and the first change saves without losing a
// setting the file held or, when the file could not be read, without losing the file.

#include "QHPlatform/QHUserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "user defaults fuzz: %s\n", what);
        std::abort();
    }
}

// Made on first use, with the configuration and home folders inside it, so that nothing a run
// does can reach the user's own settings.
const QTemporaryDir &sandbox()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>();
        require(made->isValid(), "no temporary folder");
        qputenv("HOME", made->filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", made->filePath(QStringLiteral("config")).toLocal8Bit());
        return made;
    }();
    return *folder;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "a file that was written does not open");
    return file.readAll();
}

void readEverything(const QHUserDefaults &defaults, const QStringList &keys)
{
    for (const QString &key : keys) {
        require(defaults.hasStoredValue(key), "a key of the file is not stored");
        defaults.boolForKey(key);
        defaults.integerForKey(key);
        defaults.doubleForKey(key);
        defaults.stringForKey(key);
        defaults.stringListForKey(key);
        defaults.dataForKey(key);
        if (const auto date = defaults.dateForKey(key))
            require(date->isValid() && date->timeSpec() == Qt::UTC, "a date not in UTC");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir base(sandbox().path());
    QDir folder(base.filePath(QStringLiteral("run")));
    folder.removeRecursively();
    require(base.mkpath(QStringLiteral("run")), "no folder for the run");
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "the input was not written");
    }

    const QJsonDocument onDisk = QJsonDocument::fromJson(bytes);
    const QJsonObject held = onDisk.object();
    const QString changedKey = QStringLiteral("fuzz.changed");
    {
        QHUserDefaults defaults(path);
        readEverything(defaults, held.keys());
        defaults.setString(changedKey, QStringLiteral("now"));
    }

    if (!onDisk.isObject()) {
        // The damaged file was set aside before the save replaced it.
        const QStringList copies = folder.entryList({ QStringLiteral("settings.damaged-*") }, QDir::Files);
        require(copies.size() == 1, "a damaged settings file was not kept");
        require(contents(folder.filePath(copies.first())) == bytes, "the kept copy differs from the damaged file");
    }

    const QHUserDefaults reread(path);
    require(reread.stringForKey(changedKey) == QStringLiteral("now"), "the change was not saved");
    for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
        if (it.key() == changedKey)
            continue;
        require(reread.object(it.key()) == it.value(), "a setting was lost or changed on a save");
    }
    return 0;
}
