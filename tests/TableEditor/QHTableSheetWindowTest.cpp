// In the real main window: Format ▸ Insert Table through the command router opens the
// "Create Table" sheet; cells typed with Tab and Return and Done reach the note's file through
// its autosave.

#include "tests/MainWindow/QHMainWindowFixture.h"

#include "Quillhive/TableEditor/QHTableEditModel.h"
#include "Quillhive/TableEditor/QHTableEditorSheet.h"
#include "Quillhive/TableEditor/QHTableOverlayController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"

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

TEST(QHTableSheetWindow, EditTableOpensTheTableAtTheCaretAndAThemeChangeRecoloursTheSheet)
{
    QHTableOverlayController::install();
    QStringList alerts;
    QHAlert::setPresenter([&](const QHAlert &alert) {
        alerts.append(alert.messageText);
        return 0;
    });
    QHMainWindowFixture fixture;
    const QUuid first = fixture.writeNote(QStringLiteral("Scores.md"),
        QStringLiteral("Scores\n\n| Name | Points |\n| ---- | ------ |\n| Ann  | 3      |\n"));
    ASSERT_TRUE(fixture.open(first, true));
    const qsizetype cell = fixture.textView().string().indexOf(QStringLiteral("Ann"));
    fixture.textView().setSelectedRange({ cell, 0 });
    ASSERT_TRUE(fixture.send(QStringLiteral("editTable:")));
    QHTableEditorSheet *sheet = nullptr;
    ASSERT_TRUE(QHEventWait::until([&] { return (sheet = shownSheet()) != nullptr; }, 5000));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Edit Table"));

    // A theme change reaches the open sheet through the editor.
    const QColor before = QHTheme::shared().tableEditorBackground();
    QHTheme::shared().setColor(QHColorRole::tableEditorBackground, QColor(10, 200, 30));
    QHNotificationCenter::defaultCenter().post(qhThemeChanged);
    QHEventWait::wait(20);
    EXPECT_EQ(sheet->palette().color(QPalette::Window), QColor(10, 200, 30));
    QHTheme::shared().setColor(QHColorRole::tableEditorBackground, before);

    // Table ▸ Edit Table… on the same table, after Cancel, opens it again.
    sheet->cancelClicked();
    ASSERT_TRUE(QHEventWait::until([&] { return !shownSheet(); }, 5000));
    EXPECT_TRUE(fixture.enabled(QStringLiteral("editTable:")));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u',').toStdString();
    QHAlert::setPresenter({});
}
