/*
 * Turns the entries of the collection menu into modal flows that end in a change to the collection
 * store, a switch of the active collection, or nothing. Each flow gathers its answers first and
 * returns at the first refusal, so the store is changed only after the last question. Creating and
 * opening meet in registerAndSwitch, while disconnecting and deleting share fallbackCollection,
 * which picks the collection to move to. The functions keep no state of their own: they read the
 * store afresh when they run.
 */
#include "QHCollectionActions.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHPlatform/QHFileManager.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/SidebarOutline/QHSidebarSources.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("\u201c") + text + QStringLiteral("\u201d");
}

// Both texts arrive trimmed. The name may still be empty, and each caller decides what that means.
struct Naming {
    QString name;
    QString description;
};

// The naming alert: a name and an optional description; none when cancelled.
std::optional<Naming> askForName(const QString &message, const QString &informative, const QString &acceptTitle,
    const QString &initialName, QWidget *window)
{
    // The dialog lives on the stack and its layout gives it ownership of the fields, so they are
    // freed on return; the texts are therefore copied out before that.
    QDialog dialog(window);
    dialog.setWindowTitle(message);
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(informative));
    auto *name = new QLineEdit(initialName);
    name->setPlaceholderText(QStringLiteral("Collection name"));
    auto *description = new QLineEdit;
    description->setPlaceholderText(QStringLiteral("Description (optional)"));
    layout->addRow(name);
    layout->addRow(description);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(acceptTitle, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    name->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Naming { QHUnicode::trimmedWhitespace(name->text()), QHUnicode::trimmedWhitespace(description->text()) };
}

// An untouched description field is registered as no description, not as an empty one.
std::optional<QString> orNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Does nothing when the registered sources cannot switch, so a caller's changes to the store stand
// even if the active collection does not change here.
void switchTo(const QHCollectionRecord &record)
{
    const auto sources = QHSidebarSources::registered();
    if (sources->canSwitchCollections())
        sources->switchCollection(record);
}

} // namespace

std::pair<QString, QString> QHCollectionActions::locationKind(const QHCollectionRecord &record)
{
    // The recorded cloud flag wins over the drive check, so a synced folder on a removable drive
    // is shown as iCloud.
    if (record.isCloudSynced)
        return { QStringLiteral("iCloud"), QStringLiteral("cloud") };
    if (QHCollectionStore::detectRemovable(record.path))
        return { QStringLiteral("External Drive"), QStringLiteral("externaldrive") };
    return { QStringLiteral("On This Computer"), QStringLiteral("internaldrive") };
}

QString QHCollectionActions::abbreviatedPath(const QString &path)
{
    const QString home = QDir::homePath();
    // The slash belongs to the test: with home "/home/anna", "/home/anna/Notes" becomes "~/Notes",
    // while "/home/annabel/Notes" stays whole. The home folder itself, having no slash after it,
    // is also returned unchanged.
    if (path.startsWith(home + u'/'))
        return QStringLiteral("~/") + path.mid(home.size() + 1);
    return path;
}

void QHCollectionActions::fillMenu(QMenu &menu, QWidget *window)
{
    QHCollectionStore &store = QHCollectionStore::shared();
    const QList<QHCollectionRecord> collections = store.collections();
    const std::optional<QUuid> activeID = store.activeCollectionID();
    for (const QHCollectionRecord &record : collections) {
        // The title is escaped because a menu reads "&" as a mnemonic marker and a collection name
        // may contain one.
        QAction *item = menu.addAction(
            QHMenuText::escaped(record.name + QStringLiteral(" \u2014 ") + locationKind(record).first));
        item->setCheckable(true);
        item->setChecked(activeID && *activeID == record.id);
        item->setData(record.id);
        // Only the id is captured. The handler looks the record up again when triggered, so it
        // switches with current data and does nothing if the collection has gone or is already
        // active.
        const QUuid id = record.id;
        QObject::connect(item, &QAction::triggered, item, [id] {
            QHCollectionStore &registry = QHCollectionStore::shared();
            if (registry.activeCollectionID() == id)
                return;
            for (const QHCollectionRecord &candidate : registry.collections()) {
                if (candidate.id == id) {
                    switchTo(candidate);
                    return;
                }
            }
        });
    }
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("New Collection\u2026")), &QAction::triggered, &menu,
        [window] { createNewCollection(window); });
    QObject::connect(menu.addAction(QStringLiteral("Open Existing Folder\u2026")), &QAction::triggered, &menu,
        [window] { openExistingFolder(window); });
    const std::optional<QHCollectionRecord> active = store.activeCollection();
    // The default collection can be neither disconnected nor deleted, so the menu ends here for
    // it, as it does when none is active. The two flows repeat this test themselves.
    if (!active || active->isDefault)
        return;
    menu.addSeparator();
    QAction *show = menu.addAction(
        QStringLiteral("Show ") + quoted(QHMenuText::escaped(active->name)) + QStringLiteral(" in File Manager"));
    show->setToolTip(abbreviatedPath(active->path));
    const QString path = active->path;
    QObject::connect(show, &QAction::triggered, show, [path] { QHFileManager::showItems({ path }); });
    QObject::connect(menu.addAction(QStringLiteral("Disconnect ") + quoted(QHMenuText::escaped(active->name))
                         + QStringLiteral("\u2026")),
        &QAction::triggered, &menu, [window] { disconnectActiveCollection(window); });
    QObject::connect(menu.addAction(QStringLiteral("Delete ") + quoted(QHMenuText::escaped(active->name))
                         + QStringLiteral("\u2026")),
        &QAction::triggered, &menu, [window] { deleteActiveCollection(window); });
}

// exec blocks until the menu closes, which is why the menu can live on the stack. It opens 4
// pixels below the button's lower left corner.
void QHCollectionActions::showMenu(QToolButton *button)
{
    QMenu menu(button);
    fillMenu(menu, button->window());
    menu.exec(button->mapToGlobal(QPoint(0, button->height() + 4)));
}

std::optional<QString> QHCollectionActions::makeCollectionFolder(
    const QString &parent, const QString &typedName, QString *error)
{
    // The name becomes one path component: no separators, no "." or "..".
    const QString component = QHNoteFilename::sanitize(QHUnicode::trimmedWhitespace(typedName)).trimmed();
    // Returns without touching the error text, which lets createNewCollection tell an unusable
    // name from a folder that could not be made.
    if (component.isEmpty() || component == QStringLiteral(".") || component == QStringLiteral(".."))
        return std::nullopt;
    const QString folder = QDir(parent).filePath(component);
    // mkpath also succeeds when the folder is already there, so an existing folder of that name is
    // taken over with its contents.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The folder \u201c%1\u201d could not be created.").arg(folder);
        return std::nullopt;
    }
    return folder;
}

// Gives the note a fresh id and a UTC creation time in its front matter. Exceptions from
// serialising or writing become false, so a failure here cannot break off the creation of a
// collection.
bool QHCollectionActions::writeWelcomeNote(const QString &folder)
{
    QHFileFrontMatter frontMatter;
    frontMatter.id = QUuid::createUuid();
    frontMatter.created = QDateTime::currentDateTimeUtc();
    frontMatter.title = QStringLiteral("Welcome");
    const QString body = QStringLiteral("# Welcome to Quillhive\nStart typing here\u2026\n");
    try {
        return QHFileCreate::exclusively(frontMatter.serialize(body, QHCollectionMode::quillhive).toUtf8(),
            QDir(folder).filePath(QStringLiteral("Welcome.md")));
    } catch (const std::exception &) {
        return false;
    }
}

// Walks the tree once, counting Markdown and other files together, and samples a few Markdown
// files for Quillhive's front matter key. The vault checks are made separately, on the folder
// itself.
QHCollectionActions::ExistingFolderSurvey QHCollectionActions::surveyExistingFolder(const QString &folder)
{
    ExistingFolderSurvey survey;
    survey.isObsidianVault = QHCollectionStore::detectObsidianVault(folder);
    survey.isLogseqGraph = QHCollectionStore::detectLogseqGraph(folder);
    int markdown = 0;
    int other = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The limit applies to the sum, so 20 Markdown and 31 other files end the walk at 51. A result
    // of 51 therefore means "at least 51", and a huge folder does not hold up the dialog for long.
    while (it.hasNext() && markdown + other < fileCountLimit) {
        const QString path = it.next();
        // Only the part below the folder is tested. In "/home/anna/.notes" the file "a.md" leaves
        // "/a.md" and counts, while ".obsidian/app.json" leaves "/.obsidian/app.json" and is
        // skipped.
        if (path.mid(folder.size()).contains(QStringLiteral("/.")))
            continue;
        if (it.fileInfo().suffix().toLower() == QStringLiteral("md")) {
            ++markdown;
            // The count has already gone up, so this covers the first three Markdown files met,
            // and reading stops once one has the key. A file that cannot be opened uses up one of
            // the three but still counts.
            if (!survey.hasFrontMatterKey && markdown <= 3) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    survey.hasFrontMatterKey
                        = QHFileFrontMatter::hasQuillhiveFrontMatterKey(QString::fromUtf8(file.readAll()));
            }
        } else {
            ++other;
        }
    }
    survey.hasMarkdownFiles = markdown > 0;
    survey.fileCount = markdown + other;
    return survey;
}

// Unlike the survey, this has no cap and includes folders, so its time grows with the whole tree.
// Entries under a dot folder are left out by the same relative path test.
int QHCollectionActions::countEntries(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.mid(folder.size()).contains(QStringLiteral("/.")))
            ++count;
    }
    return count;
}

// Prefers the default collection wherever it stands in the list, then the first one that is not
// active. With A active, then B and C and no default, the answer is B; with A alone there is none.
// The default is not compared with the active id, so callers rule out an active default
// beforehand.
std::optional<QHCollectionRecord> QHCollectionActions::fallbackCollection(
    const QList<QHCollectionRecord> &collections, const std::optional<QUuid> &activeID)
{
    for (const QHCollectionRecord &record : collections) {
        if (record.isDefault)
            return record;
    }
    for (const QHCollectionRecord &record : collections) {
        if (!activeID || record.id != *activeID)
            return record;
    }
    return std::nullopt;
}

// Form C makes an "é" typed as one character equal to an "e" followed by a combining accent, as
// names can be stored either way. "notes" still does not confirm "Notes".
bool QHCollectionActions::confirmsName(const QString &typed, const QString &name)
{
    return typed.normalized(QString::NormalizationForm_C) == name.normalized(QString::NormalizationForm_C);
}

// Cloud sync is detected from the folder at this moment and stored with the record. The switch
// uses the record that the store returns, which carries the id it was registered under.
void QHCollectionActions::registerAndSwitch(
    const QString &folder, const QString &name, const std::optional<QString> &description, bool userAcceptedRisk)
{
    const QHCollectionRecord record = QHCollectionStore::shared().registerCollection(name, description, folder,
        QHCollectionStore::detectCloudSync(folder), QHCollectionMode::quillhive, std::nullopt, userAcceptedRisk, false);
    switchTo(record);
}

// Asks for the name, then the parent folder, and only then touches the disk, so cancelling either
// dialog leaves nothing behind. An empty name counts as cancelling.
void QHCollectionActions::createNewCollection(QWidget *window)
{
    const auto naming = askForName(QStringLiteral("New Collection"),
        QStringLiteral("Choose a name for your new collection. A folder will be created for you."),
        QStringLiteral("Choose Location\u2026"), QString(), window);
    if (!naming || naming->name.isEmpty())
        return;
    QFileDialog panel(window,
        QStringLiteral("Choose a parent folder. A ") + quoted(naming->name)
            + QStringLiteral(" folder will be created inside it."));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Create Here"));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    QString error;
    const auto folder = makeCollectionFolder(panel.selectedFiles().first(), naming->name, &error);
    if (!folder) {
        // An empty error means the name cleaned to nothing, as ".." may, and the flow then ends
        // without an alert.
        if (!error.isEmpty()) {
            QHAlert alert { QStringLiteral("Could Not Create Folder"), error, QHAlert::Style::critical, {} };
            alert.runModal();
        }
        return;
    }
    // Written before the switch so that the new collection already has its note when it becomes
    // active. The result is ignored: without the note the collection is still registered.
    writeWelcomeNote(*folder);
    registerAndSwitch(*folder, naming->name, orNone(naming->description), false);
}

// Only informs; the caller gives up on the folder afterwards. The single arg call fills in every
// %1 of the text.
void QHCollectionActions::showVaultWarning(const QString &appName)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("This Is an %1 Vault").arg(appName);
    alert.informativeText = QStringLiteral(
        "Opening an %1 vault as an external collection can cause file duplication and data loss.\n\nTo import your "
        "notes safely:\n1. Create a new collection (Collections \u2192 Create New Collection)\n2. Switch to it\n3. Use "
        "File \u2192 Import from %1\n\nYour original vault files will not be altered.")
                                .arg(appName);
    alert.buttons = { QStringLiteral("OK") };
    alert.runModal();
}

bool QHCollectionActions::confirmExistingFiles(int count, QWidget *window)
{
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("This Folder Contains Existing Files"));
    box.setInformativeText(QStringLiteral("This folder has %1+ existing file(s). Quillhive will add front matter "
                                          "(metadata headers) to .md files when you edit them.\n\nMake sure you have "
                                          "a backup before proceeding.")
                               .arg(count));
    QPushButton *continueButton = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    auto *risk = new QCheckBox(QStringLiteral("I understand the risks and have a backup"));
    box.setCheckBox(risk);
    // Continue follows the checkbox in both directions, so unticking it disables the button again.
    // Cancelling or closing the box leaves a different clicked button, or none, and the result is
    // false.
    continueButton->setEnabled(false);
    QObject::connect(risk, &QCheckBox::toggled, continueButton, &QPushButton::setEnabled);
    box.exec();
    return box.clickedButton() == continueButton;
}

// Runs from hard refusals to questions: the store's validation, then the vault checks, then
// consent, then the name. Nothing is registered until all of them have passed.
void QHCollectionActions::openExistingFolder(QWidget *window)
{
    QFileDialog panel(window,
        QStringLiteral("Select a specific notes folder \u2014 not a broad directory like Documents or Desktop."));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    const QString folder = panel.selectedFiles().first();
    if (const auto rejection = QHCollectionStore::validateFolder(folder)) {
        QHAlert alert { QStringLiteral("Cannot Use This Folder"), QHCollectionStore::rejectionMessage(*rejection),
            QHAlert::Style::critical, { QStringLiteral("OK") } };
        alert.runModal();
        return;
    }
    const QString defaultName = QFileInfo(folder).fileName();
    const ExistingFolderSurvey survey = surveyExistingFolder(folder);
    if (survey.isObsidianVault) {
        showVaultWarning(QStringLiteral("Obsidian"));
        return;
    }
    if (survey.isLogseqGraph) {
        showVaultWarning(QStringLiteral("Logseq"));
        return;
    }
    // Consent is needed when there are Markdown files and none of those sampled has the key. Three
    // plain .md files give true; a folder holding only images gives false. The value is passed on
    // as the accepted risk below, which is right because a user who refused never gets that far.
    const bool needsConsent = survey.hasMarkdownFiles && !survey.hasFrontMatterKey;
    if (needsConsent && !confirmExistingFiles(survey.fileCount, window))
        return;
    const auto naming = askForName(QStringLiteral("Name This Collection"),
        QStringLiteral("Give this collection a short name and optional description."), QStringLiteral("Open"),
        defaultName, window);
    if (!naming)
        return;
    // An emptied name falls back to the folder's own name here, whereas createNewCollection stops.
    registerAndSwitch(
        folder, naming->name.isEmpty() ? defaultName : naming->name, orNone(naming->description), needsConsent);
}

void QHCollectionActions::disconnectActiveCollection(QWidget *window)
{
    Q_UNUSED(window);
    QHCollectionStore &store = QHCollectionStore::shared();
    const std::optional<QHCollectionRecord> active = store.activeCollection();
    if (!active || active->isDefault)
        return;
    QHAlert alert;
    alert.messageText = QStringLiteral("Disconnect ") + quoted(active->name) + u'?';
    alert.informativeText = QStringLiteral("This removes the collection from Quillhive and deletes its cache. Your "
                                           "files in ")
        + quoted(active->path) + QStringLiteral(" will not be deleted.");
    alert.buttons = { QStringLiteral("Disconnect"), QStringLiteral("Cancel") };
    // Button 0 is the first in the list, Disconnect; any other result leaves everything as it was.
    if (alert.runModal() != 0)
        return;
    // The successor is found before anything is removed. With no other collection to move to, the
    // flow stops and the active one stays registered.
    const auto fallback = fallbackCollection(store.collections(), active->id);
    if (!fallback)
        return;
    // The local copy of the record stays usable after the store has dropped its own.
    store.remove(active->id);
    switchTo(*fallback);
}

// Asks twice, first with an alert and then by having the name typed, before it changes anything.
// The default collection is refused as in disconnectActiveCollection.
void QHCollectionActions::deleteActiveCollection(QWidget *window)
{
    QHCollectionStore &store = QHCollectionStore::shared();
    const std::optional<QHCollectionRecord> active = store.activeCollection();
    if (!active || active->isDefault)
        return;
    QHAlert first;
    first.messageText = QStringLiteral("Move ") + quoted(active->name) + QStringLiteral(" to the Trash?");
    first.informativeText = QStringLiteral("The collection\u2019s folder and all %1 file(s) inside it go to the "
                                           "Trash, and the collection is removed from Quillhive.")
                                .arg(countEntries(active->path));
    first.style = QHAlert::Style::critical;
    first.buttons = { QStringLiteral("Move to Trash"), QStringLiteral("Cancel") };
    if (first.runModal() != 0)
        return;

    QInputDialog confirm(window);
    confirm.setWindowTitle(QStringLiteral("Type ") + quoted(active->name) + QStringLiteral(" to confirm"));
    confirm.setLabelText(QStringLiteral("Type ") + quoted(active->name)
        + QStringLiteral(" to confirm\n\nIts folder goes to the Trash."));
    confirm.setOkButtonText(QStringLiteral("Move to Trash"));
    confirm.setCancelButtonText(QStringLiteral("Cancel"));
    const QString name = active->name;
    // The input dialog does not expose its field or buttons, so they are looked up as children. If
    // either is not found, only the live enabling is lost, since the typed text is checked again
    // after the dialog closes.
    if (auto *field = confirm.findChild<QLineEdit *>()) {
        field->setPlaceholderText(name);
        if (auto *buttons = confirm.findChild<QDialogButtonBox *>()) {
            QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
            // Disabled by hand at first, because textChanged does not fire until the user edits
            // the field.
            ok->setEnabled(false);
            QObject::connect(field, &QLineEdit::textChanged, ok,
                [ok, name](const QString &text) { ok->setEnabled(confirmsName(text, name)); });
        }
    }
    if (confirm.exec() != QDialog::Accepted || !confirmsName(confirm.textValue(), name))
        return;
    const auto fallback = fallbackCollection(store.collections(), active->id);
    if (!fallback)
        return;
    store.remove(active->id);
    // The collection leaves the store before its folder goes to the Trash, so a failed move leaves
    // an unregistered folder on disk, and the alert tells the user where it is.
    if (!QFile::moveToTrash(active->path)) {
        QHAlert failed;
        failed.messageText
            = QStringLiteral("Quillhive couldn\u2019t move ") + quoted(name) + QStringLiteral(" to the Trash.");
        failed.informativeText = QStringLiteral("It is no longer in Quillhive, but its folder is still at ")
            + quoted(active->path) + QStringLiteral(".");
        failed.style = QHAlert::Style::warning;
        failed.runModal();
    }
    // Runs even when the folder could not be moved, since the collection that was active is no
    // longer registered.
    switchTo(*fallback);
}
