// Moving the local default collection to a folder the user picks: its files are copied into
// "Quillhive" there (off the main thread, under the progress sheet; nothing already there is
// replaced), that folder becomes the default collection and the old record goes. The old folder
// keeps its files.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHXdgFolders.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

AppDelegate::FolderChooser &folderChooser()
{
    static AppDelegate::FolderChooser chooser;
    return chooser;
}

std::optional<QString> chooseFolder(QWidget *parent, const QString &startFolder)
{
    if (const AppDelegate::FolderChooser &chooser = folderChooser())
        return chooser(parent, startFolder);
    QFileDialog panel(parent, QStringLiteral("Choose Where to Keep Your Notes"), startFolder);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Use This Folder"));
    panel.setToolTip(QStringLiteral(
        "We recommend your Documents folder. Quillhive will create a “Quillhive” folder inside it and move your "
        "notes there, so you can open them in your file manager and other apps."));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().first();
}

// The path with links resolved as far as it exists; the rest appended as given.
QString resolvedPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QFileInfo info(clean);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.path();
    if (parent == clean)
        return clean;
    return resolvedPath(parent) + u'/' + info.fileName();
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Copies the entry to a target that does not exist yet; a folder with everything in it, a link as
// a link. The error's text, none on success.
std::optional<QString> copyEntry(const QFileInfo &entry, const QString &target)
{
    if (entry.isSymLink()) {
        if (!QFile::link(entry.symLinkTarget(), target))
            return QStringLiteral("“%1” could not be copied.").arg(entry.fileName());
        return std::nullopt;
    }
    if (entry.isDir()) {
        if (!QDir().mkdir(target))
            return QStringLiteral("The folder “%1” could not be created.").arg(entry.fileName());
        const QFileInfoList children
            = QDir(entry.filePath())
                  .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &child : children)
            if (std::optional<QString> error = copyEntry(child, target + u'/' + child.fileName()))
                return error;
        return std::nullopt;
    }
    QFile source(entry.filePath());
    if (!source.copy(target))
        return QStringLiteral("“%1” could not be copied: %2").arg(entry.fileName(), source.errorString());
    return std::nullopt;
}

// Every entry of the source not yet at the destination is copied there; the first failure stops.
std::optional<QString> copyMissingEntries(const QString &source, const QString &destination)
{
    const QFileInfoList entries
        = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = destination + u'/' + entry.fileName();
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        if (std::optional<QString> error = copyEntry(entry, target))
            return error;
    }
    return std::nullopt;
}

void showMoveError(const QString &detail)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("Couldn’t move your notes");
    alert.informativeText = detail;
    alert.style = QHAlert::Style::warning;
    alert.runModal();
}

} // namespace

void AppDelegate::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

bool AppDelegate::canMoveDefaultCollectionToDocuments()
{
    if (!isDefaultCollectionLocal())
        return false;
    const QString documentsFolder = QDir(QHXdgFolders::documentsDirectory()).filePath(QStringLiteral("Quillhive"));
    return resolvedPath(QHCollectionStore::shared().activeCollection()->path) != resolvedPath(documentsFolder);
}

void AppDelegate::moveDefaultCollectionToDocuments(Done done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    // During a switch the active collection is about to change: the switch at the end would be refused.
    if (!canMoveDefaultCollectionToDocuments() || isSwitchingCollection) {
        QApplication::beep();
        finish();
        return;
    }
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    QWidget *parent = access ? access->sheetParent() : nullptr;
    const std::optional<QString> chosen = chooseFolder(parent, QHXdgFolders::documentsDirectory());
    if (!chosen || chosen->isEmpty()) {
        finish();
        return;
    }
    const QString destination = QDir(*chosen).filePath(QStringLiteral("Quillhive"));
    const QString source = QHCollectionPath::activeDocumentsDirectory();
    const std::optional<QUuid> oldID = QHCollectionStore::shared().activeCollectionID();

    // Copying the collection into itself would never end and register its own folder twice.
    if (isSameOrInside(resolvedPath(destination), resolvedPath(source))) {
        showMoveError(QStringLiteral("The chosen folder is the collection’s own folder or lies inside it."));
        finish();
        return;
    }
    if (!QDir().mkpath(destination)) {
        showMoveError(QStringLiteral("The folder “%1” could not be created.").arg(destination));
        finish();
        return;
    }

    showCollectionSwitchProgress(QStringLiteral("Quillhive"), parent);
    qhOffMain(
        this, [source, destination] { return copyMissingEntries(source, destination); },
        [this, destination, oldID, finish](const std::optional<QString> &error) {
            if (QPointer<QWidget> sheet = std::exchange(collectionSwitchProgressWindow, nullptr)) {
                sheet->hide();
                sheet->deleteLater();
            }
            if (error) {
                showMoveError(*error);
                finish();
                return;
            }
            QHCollectionStore &collections = QHCollectionStore::shared();
            const QHCollectionRecord record = collections.registerCollection(QStringLiteral("Quillhive"), std::nullopt,
                destination, false, QHCollectionMode::quillhive, std::nullopt, false, true);
            switchCollection(record, [oldID, finish] {
                const std::optional<QUuid> nowActive = QHCollectionStore::shared().activeCollectionID();
                if (oldID && oldID != nowActive)
                    QHCollectionStore::shared().remove(*oldID);
                finish();
            });
        });
}
