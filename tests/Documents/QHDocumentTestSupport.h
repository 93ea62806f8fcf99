#pragma once
// What the document tests share: the fixture notes copied into a registered collection (or a
// folder outside every collection), documents opened on them, saves waited for, and an outline
// format that stands in for the real one.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace QHDocumentTest {

inline QByteArray fixture(const QString &name)
{
    return QHTest::readFile(QHTest::fixturePath(QStringLiteral("Documents/") + name));
}

// Copies a fixture note into the folder under the given name; returns its path.
inline QString place(const QString &folder, const QString &fixtureName, const QString &name = {})
{
    const QString path = folder + u'/' + (name.isEmpty() ? fixtureName : name);
    QHTest::writeFile(path, fixture(fixtureName));
    return path;
}

// The type the controller gives a file of that extension.
inline QString typeOf(const QString &path)
{
    return QHDocumentTypes::forExtension(QFileInfo(path).suffix()).value_or(QHDocumentTypes::markdown);
}

// A document read from the file; fails the test when the read throws.
template <typename Document = QHDocument> std::unique_ptr<Document> open(const QString &path)
{
    auto document = std::make_unique<Document>();
    try {
        document->initWithContentsOfURL(path, typeOf(path));
    } catch (const QHError &error) {
        ADD_FAILURE() << "reading " << path.toStdString() << ": " << error.errorDescription().toStdString();
    }
    return document;
}

// A change the editor made: new text, counted as one change.
inline void edit(QHDocument &document, const QString &text)
{
    document.documentText = text;
    document.updateChangeCount(QHBaseDocument::ChangeType::done);
}

// Runs a save to its completion; the save's error, null on success.
inline std::shared_ptr<const QHError> waitFor(const std::function<void(QHBaseDocument::SaveCompletion)> &save)
{
    bool done = false;
    std::shared_ptr<const QHError> result;
    save([&](const std::shared_ptr<const QHError> &error) {
        result = error;
        done = true;
    });
    EXPECT_TRUE(QHEventWait::until([&] { return done; }, 10000)) << "the save never finished";
    return result;
}

inline std::shared_ptr<const QHError> save(QHBaseDocument &document)
{
    return waitFor([&](QHBaseDocument::SaveCompletion done) { document.saveDocument(std::move(done)); });
}

inline std::shared_ptr<const QHError> autosave(QHBaseDocument &document)
{
    return waitFor([&](QHBaseDocument::SaveCompletion done) { document.autosave(std::move(done)); });
}

// An outline format that reads any bytes as their text; an outline's root id is its first line
// when that line begins with "root:".
class FakeOutlineFiles : public QHOutlineFiles {
public:
    class RoundTrip : public QHOutlineRoundTrip {
    public:
        explicit RoundTrip(std::optional<QString> root)
            : root(std::move(root))
        {
        }
        std::optional<QString> rootID() const override { return root; }
        std::unique_ptr<QHOutlineRoundTrip> clone() const override { return std::make_unique<RoundTrip>(*this); }
        std::optional<QString> root;
        int writes = 0;
    };

    Loaded load(const QByteArray &data, bool) override
    {
        const QString text = QString::fromUtf8(data);
        std::optional<QString> root;
        if (text.startsWith(QStringLiteral("root:")))
            root = text.section(u'\n', 0, 0).mid(5);
        return { text, std::make_unique<RoundTrip>(root) };
    }
    QByteArray serialize(const QString &markdown, const std::optional<QList<QUuid>> &,
        const std::optional<QList<qint64>> &, QHOutlineRoundTrip &roundTrip) override
    {
        ++static_cast<RoundTrip &>(roundTrip).writes;
        return markdown.toUtf8();
    }
    QByteArray readPackageText(const QString &packagePath) override
    {
        return QHTest::readFile(packagePath + QStringLiteral("/text.bike"));
    }
    void writePackageText(const QByteArray &data, const QString &packagePath) override
    {
        QHTest::writeFile(packagePath + QStringLiteral("/text.bike"), data);
    }
    // Copies every file of the package but its text.
    void carryForward(const QString &fromPackage, const QString &toPackage) override
    {
        QDir from(fromPackage);
        for (const QString &name : from.entryList(QDir::Files)) {
            if (name != u"text.bike")
                QHTest::writeFile(toPackage + u'/' + name, QHTest::readFile(from.filePath(name)));
        }
    }
};

// Installs the fake outline format while it lives.
struct OutlinesInstalled {
    OutlinesInstalled() { QHOutlineFiles::install(std::make_shared<FakeOutlineFiles>()); }
    ~OutlinesInstalled() { QHOutlineFiles::install(nullptr); }
};

} // namespace QHDocumentTest
