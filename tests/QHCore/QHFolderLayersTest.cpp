// The folders of the core, the platform layer and the application form layers: an #include only
// goes down. These tests read every #include line of the source tree and fail on a cycle between
// folders, naming the folders and one include of each step, and on an include that leaves its
// library upwards (the core into the application, the platform layer into the core).

#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct IncludeGraph {
    // folder -> folder it includes -> one include that shows it ("file: line")
    QMap<QString, QMap<QString, QString>> edges;
};

// "QHCore/Index/QHNote.cpp" -> "QHCore/Index"; "QHPlatform/QHPath.h" -> "QHPlatform".
QString folderOf(const QString &relative)
{
    const QStringList parts = relative.split(u'/');
    if (parts.size() < 2)
        return {};
    if (parts[0] == u"QHPlatform")
        return parts[0];
    if (parts.size() < 3)
        return parts[0];
    return parts[0] + u'/' + parts[1];
}

IncludeGraph readIncludes(const QString &root)
{
    static const QRegularExpression includeLine(QString::fromLatin1(R"re(^\s*#\s*include\s*"([^"]+)")re"),
        QRegularExpression::MultilineOption);
    IncludeGraph graph;
    const QDir rootDir(root);
    for (const QString &top : { QStringLiteral("QHPlatform"), QStringLiteral("QHCore"), QStringLiteral("Quillhive") }) {
        QDirIterator it(rootDir.filePath(top), { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = rootDir.relativeFilePath(path);
            const QString from = folderOf(relative);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = includeLine.globalMatch(text);
            while (matches.hasNext()) {
                const QString target = matches.next().captured(1);
                // A bare name is a file beside the includer; anything else is rooted at the tree.
                const QString resolved = target.contains(u'/')
                    ? target
                    : rootDir.relativeFilePath(QFileInfo(path).dir().filePath(target));
                if (!QFileInfo::exists(rootDir.filePath(resolved)))
                    continue;
                const QString to = folderOf(resolved);
                if (to.isEmpty() || to == from)
                    continue;
                auto &example = graph.edges[from][to];
                if (example.isEmpty())
                    example = relative + QStringLiteral(": #include \"") + target + u'"';
            }
        }
    }
    return graph;
}

// Every cycle between folders, each as the folders of one strongly connected group with the
// includes that join them.
QStringList folderCycles(const IncludeGraph &graph)
{
    QHash<QString, int> index, low;
    QSet<QString> onStack;
    QStringList stack;
    QStringList cycles;
    int counter = 0;
    std::function<void(const QString &)> visit = [&](const QString &v) {
        index[v] = low[v] = counter++;
        stack.append(v);
        onStack.insert(v);
        for (const QString &w : graph.edges.value(v).keys()) {
            if (!index.contains(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v])
            return;
        QStringList group;
        QString w;
        do {
            w = stack.takeLast();
            onStack.remove(w);
            group.append(w);
        } while (w != v);
        if (group.size() < 2)
            return;
        std::sort(group.begin(), group.end());
        QString text = QStringLiteral("cycle between ") + group.join(u", ") + u':';
        for (const QString &from : group) {
            const QMap<QString, QString> targets = graph.edges.value(from);
            for (auto it = targets.begin(); it != targets.end(); ++it) {
                if (group.contains(it.key()))
                    text += QStringLiteral("\n  ") + from + QStringLiteral(" -> ") + it.key() + QStringLiteral(" (") + it.value() + u')';
            }
        }
        cycles.append(text);
    };
    QStringList folders = graph.edges.keys();
    for (const auto &targets : graph.edges)
        folders += targets.keys();
    folders.removeDuplicates();
    for (const QString &folder : folders) {
        if (!index.contains(folder))
            visit(folder);
    }
    return cycles;
}

// Includes that leave a library upwards.
QStringList upwardLibraryIncludes(const IncludeGraph &graph)
{
    const auto rank = [](const QString &folder) {
        if (folder.startsWith(u"QHPlatform"))
            return 0;
        if (folder.startsWith(u"QHCore"))
            return 1;
        return 2;
    };
    QStringList found;
    for (auto from = graph.edges.begin(); from != graph.edges.end(); ++from) {
        for (auto to = from.value().begin(); to != from.value().end(); ++to) {
            if (rank(to.key()) > rank(from.key()))
                found.append(from.key() + QStringLiteral(" -> ") + to.key() + QStringLiteral(" (") + to.value() + u')');
        }
    }
    return found;
}

TEST(FolderLayers, IncludesBetweenFoldersOnlyGoDown)
{
    const IncludeGraph graph = readIncludes(QHTest::sourcePath({}));
    ASSERT_TRUE(graph.edges.contains(QStringLiteral("QHCore/Index"))) << "the source tree was not read";
    EXPECT_EQ(folderCycles(graph).join(u'\n').toStdString(), "");
    EXPECT_EQ(upwardLibraryIncludes(graph).join(u'\n').toStdString(), "");
}

TEST(FolderLayers, AnUpwardIncludeIsReportedWithTheFoldersAndTheLine)
{
    const IncludeGraph graph = readIncludes(QHTest::fixturePath(QStringLiteral("QHCore/UpwardInclude")));
    const QStringList cycles = folderCycles(graph);
    ASSERT_EQ(cycles.size(), 1);
    EXPECT_TRUE(cycles[0].startsWith(u"cycle between QHCore/High, QHCore/Low:")) << cycles[0].toStdString();
    EXPECT_TRUE(cycles[0].contains(u"QHCore/Low/QHLow.cpp: #include \"QHCore/High/QHHigh.h\""))
        << cycles[0].toStdString();
    EXPECT_TRUE(upwardLibraryIncludes(graph).isEmpty());
}

} // namespace
