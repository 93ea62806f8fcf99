// In the real main window: Format ▸ Insert Table through the command router opens the
// "Create Table" sheet; cells typed with Tab and Return and Done reach the note's file through
// its autosave.

#include "tests/MainWindow/QHMainWindowFixture.h"

#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableOverlayController.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QHTableEditorSheet *shownSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *sheet = qobject_cast<QHTableEditorSheet *>(widget); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// The cells of each table line of the text.
QList<QStringList> tableLines(const QString &text)
{
    QList<QStringList> lines;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u'|'))
            lines.append(QHTableData::splitCells(line));
    }
    return lines;
}

} // namespace

TEST(QHTableSheetWindow, InsertTableOpensCreateTableAndDoneSavesTheTypedTable)
{
    QHTableOverlayController::install();
    QHMainWindowFixture fixture;
    const QUuid id = fixture.writeNote(QStringLiteral("Plans.md"), QStringLiteral("Plans\n"));
    ASSERT_TRUE(fixture.open(id, true));
    fixture.textView().setSelectedRange({ fixture.textView().string().size(), 0 });
    ASSERT_TRUE(fixture.enabled(QStringLiteral("insertGFMTable:")));
    ASSERT_TRUE(fixture.send(QStringLiteral("insertGFMTable:")));
    QHTableEditorSheet *sheet = nullptr;
    ASSERT_TRUE(QHEventWait::until([&] { return (sheet = shownSheet()) && sheet->tableView()->selectedCellRange().has_value(); }, 5000));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Create Table"));

    auto typeInto = [&](const QString &text) {
        for (QChar c : text) {
            QWidget *target = sheet->cellEditor() ? static_cast<QWidget *>(sheet->cellEditor()) : sheet->tableView();
            QTest::keyClick(target, c.toLatin1());
        }
    };
    auto press = [&](Qt::Key key) {
        QWidget *target = sheet->cellEditor() ? static_cast<QWidget *>(sheet->cellEditor()) : sheet->tableView();
        QTest::keyClick(target, key);
    };
    typeInto(QStringLiteral("Name"));
    press(Qt::Key_Tab);
    typeInto(QStringLiteral("Age"));
    press(Qt::Key_Return);
    typeInto(QStringLiteral("Ann"));
    press(Qt::Key_Tab);
    typeInto(QStringLiteral("31"));
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("doneButton")), Qt::LeftButton);
    ASSERT_TRUE(QHEventWait::until([&] { return !shownSheet(); }, 5000));

    const QString path = fixture.collection.path(QStringLiteral("Plans.md"));
    QString saved;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            QFile file(path);
            saved = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            return saved.contains(u'|');
        },
        15000))
        << saved.toStdString();
    const QList<QStringList> lines = tableLines(saved);
    ASSERT_GE(lines.size(), 4) << saved.toStdString();
    EXPECT_EQ(lines.at(0).first(), QStringLiteral("Column 1"));
    EXPECT_EQ(lines.at(2).mid(0, 2), (QStringList { QStringLiteral("Name"), QStringLiteral("Age") }));
    EXPECT_EQ(lines.at(3).mid(1, 2), (QStringList { QStringLiteral("Ann"), QStringLiteral("31") }));
    EXPECT_TRUE(saved.contains(QStringLiteral("Plans\n")));
}
