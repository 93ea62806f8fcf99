// The main window making notes: the note a followed link names, New Note shaped by the list's
// filter, today's (or any day's) daily note, and notes from templates. Each new file is created
// exclusively through the note file service, so no file is ever overwritten and no name leaves
// the collection's folder; only a written file is indexed, listed and opened.

#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHNoteTemplate.h"
#include "QHCore/Collections/QHTemplateResolver.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Links/QHTitleIndex.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SidebarOutline/QHCalendarViewController.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

// Turns the different ways of asking for a note into one chain: settle the folder and title, write
// the file, add an index row under the same id, reload the list, open the file. Requests arrive as
// notifications, menu commands or signals wired in observeNoteRequests. Link, New Note and
// template creation wait for the next event loop turn, so m_titlesBeingCreated and
// m_isCreatingNewNote hold off repeated link and New Note requests meanwhile and must be cleared
// on each way out. Daily notes look in the index, then on disk, before writing. Template sheets
// come from factories given to setTemplateSheets.
Q_LOGGING_CATEGORY(qhBacklinkCreateLog, "com.quillhive.backlink-create")

namespace {

// One set of sheet factories for the whole process, shared by all controllers. As a function-local
// static it is built on first use, so registering does not depend on static initialisation order.
QHRootSplitViewController::TemplateSheets &registeredTemplateSheets()
{
    static QHRootSplitViewController::TemplateSheets sheets;
    return sheets;
}

// Callers holding a creation guard release it before this call, so a new attempt is not refused
// while the alert is up.
void showCreateError(const QString &message)
{
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QStringLiteral("The note couldn't be created");
    alert.informativeText = message;
    alert.runModal();
}

// The new note's index row, unless the note is indexed already (the folder's watcher may have
// been quicker). A failed save is logged: the file is there and the next index pass finds it.
void insertNoteRow(const QUuid &id, const QString &title, const QString &fileURL, bool isFavourite,
    const std::optional<QDateTime> &dailyDate)
{
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        // The id is the test for a duplicate, not the title or path: two notes may share a title,
        // but a second row for one id must not be added.
        if (context->fetchCount<QHNote>(QHPredicate::equal(QStringLiteral("id"), id)) > 0)
            return;
        const std::shared_ptr<QHNote> note = QHNote::create(QString(), QString(), false, dailyDate);
        // The row has to carry the id the file goes by, because callers go on to select and open
        // the note by that id.
        note->setId(id);
        note->setTitle(title);
        note->setFileURL(fileURL);
        note->setIsFavourite(isFavourite);
        context->insert(note);
        context->save();
    } catch (const QHError &error) {
        qCWarning(qhBacklinkCreateLog, "index save FAILED: %s", qUtf8Printable(error.errorDescription()));
    }
}

// The UTF-16 offset of the count-th user-perceived character of text.
qsizetype utf16Offset(const QString &text, qsizetype characters)
{
    // Counting graphemes keeps the result from landing inside a surrogate pair or a combining
    // sequence. For an emoji of two UTF-16 units followed by "a", a count of 1 gives 2 and a count
    // of 2 gives 3. A count past the end stops at the text's size, and 0 or less gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    for (qsizetype i = 0; i < characters && position >= 0 && position < text.size(); ++i)
        position = finder.toNextBoundary();
    return position < 0 ? text.size() : position;
}

} // namespace

void QHRootSplitViewController::observeNoteRequests()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const auto delivery = QHNotificationCenter::Delivery::mainThread;
    center.addObserver(qhCreateAndOpenNoteRequested, this, delivery,
        [this](const QHNotification &notification) { createAndOpenNoteRequested(notification); });
    center.addObserver(qhOpenDailyNote, this, delivery, [this](const QHNotification &notification) {
        // A request whose date is missing or is not a QDateTime is ignored; it does not fall back
        // to today.
        const QVariant date = notification.userInfo.value(QStringLiteral("date"));
        if (date.typeId() == QMetaType::QDateTime)
            openDailyNote(date.toDateTime());
    });
    // The menu's note-making commands, enabled as validateNoteCommand says.
    QHCommandRouter::Handlers commands;
    // Each handler captures its action string by value, since the loop variable is gone by the
    // time a menu item is chosen.
    for (const QString &action : { QStringLiteral("newNote:"), QStringLiteral("newDailyNote:"),
             QStringLiteral("newFromTemplate:"), QStringLiteral("manageTemplates:") })
        commands.insert(action, { [this, action](QAction *) { performNoteCommand(action); },
                                    [this, action](QAction *) { return validateNoteCommand(action); } });
    QHCommandRouter::registerHandlers(this, commands);
    // Titles being made belong to the collection that was active.
    center.addObserver(qhCollectionDidSwitch, this, delivery, [this](const QHNotification &) { m_titlesBeingCreated.clear(); });
    // The empty list's messages: a new note, or the day's daily note.
    connect(this, &QHRootSplitViewController::newNoteRequested, this,
        [this](const QString &typed) { newNote(typed.isEmpty() ? std::nullopt : std::optional<QString>(typed)); });
    connect(this, &QHRootSplitViewController::dailyNoteRequested, this,
        [this](const QDate &day) { openDailyNote(day.startOfDay()); });
    // The editor's signal is connected only if the editor pane exists by now, so this has to run
    // after m_editor has been set up.
    if (QHEditorViewController *editor = editorViewController()) {
        connect(editor, &QHEditorViewController::createAndOpenNoteRequested, this,
            [this](const QString &typed) { newNote(typed.isEmpty() ? std::nullopt : std::optional<QString>(typed)); });
    }
}

// Null while m_editor is unset or is some other kind of pane, so each caller checks the result.
QHEditorViewController *QHRootSplitViewController::editorViewController() const
{
    auto *pane = qobject_cast<QHEditorControllerPane *>(m_editor);
    return pane ? pane->editorVC() : nullptr;
}

// The sync engine's root wins, then the active collection's path, then the default notes folder.
// An empty root or path counts as none, so the search goes on to the next.
QString QHRootSplitViewController::newNotesFolder() const
{
    QString root = m_syncEngine ? m_syncEngine->containerRootURL() : QString();
    if (root.isEmpty()) {
        if (const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection())
            root = active->path;
    }
    return root.isEmpty() ? QHDocument::defaultNotesFolder() : root;
}

// ---- Commands ----

bool QHRootSplitViewController::validateNoteCommand(const QString &action) const
{
    // Disabled while a New Note is under way, matching the guard in newNote that would drop the
    // request anyway.
    if (action == u"newNote:")
        return !m_isCreatingNewNote;
    if (action == u"newDailyNote:")
        return true;
    if (action == u"newFromTemplate:" || action == u"manageTemplates:")
        return canUseTemplates();
    return false;
}

// Validates again rather than relying on the menu's enabled state, which may be out of date. False
// means nothing was done. Because validation refuses unknown actions, the last branch is reached
// only for "manageTemplates:".
bool QHRootSplitViewController::performNoteCommand(const QString &action)
{
    if (!validateNoteCommand(action))
        return false;
    if (action == u"newNote:")
        newNote();
    else if (action == u"newDailyNote:")
        newDailyNote();
    else if (action == u"newFromTemplate:")
        newFromTemplate();
    else
        manageTemplates();
    return true;
}

// ---- Opening by id ----

// ---- The note a link names ----

void QHRootSplitViewController::createAndOpenNoteRequested(const QHNotification &notification)
{
    qCInfo(qhBacklinkCreateLog, "createAndOpenNoteRequested fired");
    QWidget *shownIn = window();
    // The notification goes to each observing controller, so with several windows open only the
    // one in the active window may act; otherwise one followed link would be answered by each of
    // them.
    if (!shownIn || !shownIn->isActiveWindow()) {
        qCCritical(qhBacklinkCreateLog, "BAIL: window not key (window=%s, isKey=%d)",
            shownIn ? qUtf8Printable(shownIn->objectName()) : "none", shownIn && shownIn->isActiveWindow());
        return;
    }
    const QVariant value = notification.userInfo.value(QStringLiteral("title"));
    if (value.typeId() != QMetaType::QString) {
        qCCritical(qhBacklinkCreateLog, "BAIL: no title in userInfo");
        return;
    }
    const QString title = value.toString();
    qCInfo(qhBacklinkCreateLog, "Creating note: %s", qUtf8Printable(title));
    if (title.trimmed().isEmpty()) {
        qCCritical(qhBacklinkCreateLog, "BAIL: no name to give the note");
        return;
    }
    // The key ignores case, so "Plan" and "plan" requested together count as one creation. The
    // title itself keeps its case for the note.
    const QString key = title.toLower();
    if (m_titlesBeingCreated.contains(key)) {
        qCCritical(qhBacklinkCreateLog, "BAIL: title already being created: %s", qUtf8Printable(title));
        return;
    }
    // Marked before the deferred work is queued: a second request arriving before the timer fires
    // finds the key and stops. The three exits of the lambda below each remove it again.
    m_titlesBeingCreated.insert(key);
    QTimer::singleShot(0, this, [this, title, key] {
        std::optional<QUuid> existing;
        try {
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            const QHLinkTitleMatches matches = QHTitleIndex::linkMatches(title, *context);
            // Exact title matches come first, so a match that needs the extension is opened only
            // when there is no exact one. With several matches the first is taken.
            const QList<std::shared_ptr<QHNote>> notes = matches.exact + matches.withExtension;
            if (!notes.isEmpty()) {
                // Only the id is carried out of the block, because the context the notes were
                // fetched from ends with it.
                existing = notes.first()->id();
                qCInfo(qhBacklinkCreateLog, "Note already exists, opening: %s", qUtf8Printable(notes.first()->title()));
            }
        } catch (const QHError &) {
            // A store that cannot be read finds no note: a new one is made.
        }
        if (existing) {
            openNoteWithID(*existing, true, NotePresentation::top());
            m_titlesBeingCreated.remove(key);
            return;
        }
        QString path;
        try {
            path = createNoteForLinkTitle(title, newNotesFolder(), QUuid::createUuid());
        } catch (const QHError &error) {
            m_titlesBeingCreated.remove(key);
            showCreateError(error.errorDescription());
            return;
        }
        // By now the index row has been inserted, so the reloaded list can show the note before it
        // is opened.
        m_docList->reload(false);
        qCInfo(qhBacklinkCreateLog, "Opening document at: %s", qUtf8Printable(path));
        openFile(path, true, false, NotePresentation::top());
        m_titlesBeingCreated.remove(key);
    });
}

// Returns the new file's path, or lets the write error through to the caller, which reports it.
// Once the file is written nothing here fails the creation: trouble with the title or the index
// row is only logged.
QString QHRootSplitViewController::createNoteForLinkTitle(
    const QString &title, const QString &folder, const QUuid &id)
{
    QString path;
    try {
        // The id is passed in so that the file and the index row added below share it.
        path = QHNoteFileService::createNote(title, QString(), folder, std::nullopt, {}, false, id, true, false);
        qCInfo(qhBacklinkCreateLog, "Local write succeeded: %s", qUtf8Printable(path));
    } catch (const QHError &error) {
        qCCritical(qhBacklinkCreateLog, "Local write FAILED: %s", qUtf8Printable(error.errorDescription()));
        throw;
    }
    // The file's name is the title made safe; the note keeps the title the link asked for.
    if (QHNoteFilename::stem(path) != title) {
        // A failed title write is tolerated because the note already exists under its safe name.
        // The index row still gets the full title, so the link that asked for it can be matched.
        try {
            QHNoteFileService::setFrontMatter(path, false, [title](const QHFileFrontMatter &frontMatter) {
                QHFileFrontMatter changed = frontMatter;
                changed.title = title;
                return changed;
            });
        } catch (const QHError &error) {
            qCWarning(qhBacklinkCreateLog, "title write FAILED: %s", qUtf8Printable(error.errorDescription()));
        }
    }
    insertNoteRow(id, title, path, false, std::nullopt);
    return path;
}

// ---- New Note ----

QString QHRootSplitViewController::nextUntitledTitle(const QString &folder)
{
    // Picks the lowest free name, so gaps are filled: with "Untitled.md" and "Untitled 3.md"
    // present the answer is "Untitled 2". Numbering starts at 2. The name is only free at the time
    // of the check; the exclusive creation that follows is what prevents an overwrite.
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("Untitled.md"))))
        return QStringLiteral("Untitled");
    for (int number = 2;; ++number) {
        const QString title = QStringLiteral("Untitled %1").arg(number);
        if (!QFileInfo::exists(dir.filePath(title + QStringLiteral(".md"))))
            return title;
    }
}

void QHRootSplitViewController::newNote(const std::optional<QString> &initialText)
{
    using Kind = QHDocListFilter::Kind;
    // An outside folder's files are not notes of the collection: nothing is made for them here.
    if (m_container->isExternalSelection())
        return;
    if (m_isCreatingNewNote)
        return;
    // Set before anything else happens and cleared on three paths: the switch to a daily note, a
    // failed write, and the callback that ends the open. A new early return after this line must
    // clear it too, or New Note stays disabled.
    m_isCreatingNewNote = true;
    // The filter is read before the switch below may change it; the seed tag and the favourite
    // flag both come from what the user was looking at.
    const QHDocListFilter filter = m_docList->currentFilter();
    m_seedTagForNewNote.reset();
    // Only a tag or tag prefix list seeds a tag, and only with the setting on. The reset above
    // makes sure no tag is left over from an earlier note.
    if (QHEditorSettings::shared().autoTagNewNotes() && (filter.kind() == Kind::tag || filter.kind() == Kind::tagPrefix))
        m_seedTagForNewNote = filter.text();
    const bool isFavourite = filter.kind() == Kind::favourites;
    // The trash and archive flags, the sidebar selection, the list and a loaded gallery are moved
    // together, so that none of them goes on showing the old filter.
    const auto showAllNotes = [this] {
        m_isViewingTrash = false;
        m_isViewingArchived = false;
        m_container->selectItem(QHDocListFilter::allNotes());
        m_docList->setFilter(QHDocListFilter::allNotes());
        if (m_docListContainer->isGalleryLoaded())
            m_docListContainer->galleryVC()->setFilter(QHDocListFilter::allNotes());
    };
    // An empty, untitled note may not belong in these lists, so the window turns to all notes
    // first. Other filters, such as tags and favourites, stay as they are.
    switch (filter.kind()) {
    case Kind::savedQuery:
    case Kind::archived:
    case Kind::trash:
    case Kind::openTasks:
        showAllNotes();
        break;
    case Kind::dailyNotes:
        // With nothing typed, New Note in the daily list means today's daily note, and the guard
        // is released because openDailyNote does not use it. With typed text an ordinary note is
        // made under all notes.
        if (!initialText || initialText->isEmpty()) {
            m_seedTagForNewNote.reset();
            m_isCreatingNewNote = false;
            openDailyNote(QDateTime::currentDateTime());
            return;
        }
        showAllNotes();
        break;
    default:
        break;
    }
    QTimer::singleShot(0, this, [this, isFavourite, initialText] {
        // The folder is asked for when the timer fires, not when the command was given, so the
        // collection in use at that moment receives the note.
        const QString folder = newNotesFolder();
        const QUuid id = QUuid::createUuid();
        QString path;
        try {
            path = QHNoteFileService::createNote(
                nextUntitledTitle(folder), QString(), folder, std::nullopt, {}, false, id, false, isFavourite);
        } catch (const QHError &error) {
            // Guard and seed tag are dropped before the alert, so nothing from the failed attempt
            // reaches the next note.
            m_isCreatingNewNote = false;
            m_seedTagForNewNote.reset();
            showCreateError(error.errorDescription());
            return;
        }
        // The title is taken from the path the service returned, not from the name asked for, so
        // row and file agree even if the two differ.
        insertNoteRow(id, QHNoteFilename::stem(path), path, isFavourite, std::nullopt);
        m_docList->reload(false);
        // The open's callback may run after this controller is gone, so it holds a QPointer and
        // tests it before touching members.
        QPointer<QHRootSplitViewController> self(this);
        // The creation ends with the open, whether the note opened or not.
        openFile(path, true, false, NotePresentation::top(), [self, initialText](QHDocument *document) {
            if (self)
                self->m_isCreatingNewNote = false;
            if (!document)
                return;
            // Marked even if the controller has gone meanwhile, since the document does not depend
            // on it. A null document means the open failed, and there is nothing to mark.
            document->isNewNoteCreatedHere = true;
            if (!self || !initialText || initialText->isEmpty())
                return;
            // The text goes in as typed once the note is shown.
            QTimer::singleShot(0, self, [self, text = *initialText, document = QPointer<QHDocument>(document)] {
                QHEditorViewController *editor = self ? self->editorViewController() : nullptr;
                if (!editor || !document)
                    return;
                editor->whenNoteShown([editor = QPointer<QHEditorViewController>(editor), document, text] {
                    // The editor may have moved to another note while waiting. Comparing the
                    // current document keeps the typed text from landing in the wrong one.
                    if (editor && document && editor->currentDocument() == document)
                        editor->textView()->insertText(text, editor->textView()->selectedRange());
                });
            });
        });
    });
}

// ---- Daily notes ----

void QHRootSplitViewController::newDailyNote()
{
    openDailyNote(QDateTime::currentDateTime());
}

// Gives the id stated in the file's front matter. A file that cannot be opened or parsed, or that
// states no id, yields the fallback, so the caller always has an id to index and open with.
QUuid QHRootSplitViewController::noteID(const QString &fileURL, const QUuid &fallback)
{
    QFile file(fileURL);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    try {
        const QUuid id = QHFileFrontMatter::parseDocument(QString::fromUtf8(file.readAll())).frontMatter.id;
        return id.isNull() ? fallback : id;
    } catch (const QHError &) {
        return fallback;
    }
}

void QHRootSplitViewController::openDailyNote(const QDateTime &date)
{
    const QHCalendar calendar = QHCalendar::current();
    // Notes are matched by day key rather than by instant, so any time within the same local day
    // leads to the same note. The stored date is the normalised form written to the index row.
    const QString dayKey = QHDailyNoteService::dayKeyForLocalDay(date, calendar);
    const QDateTime stored = QHDailyNoteService::normalisedDailyDate(date, calendar);

    // An indexed note of the day opens where it was left.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        // Trashed notes are left out, so a daily note in the trash is not reopened through the
        // index.
        descriptor.predicate = QHPredicate::equal(QStringLiteral("isTrashed"), false)
            && QHPredicate::notNull(QStringLiteral("dailyDate"));
        for (const std::shared_ptr<QHNote> &note : context->fetch(descriptor)) {
            if (note->dailyDate() && QHDailyNoteService::dayKeyForStored(*note->dailyDate()) == dayKey) {
                revealDailyNote(note->id());
                openNoteWithID(note->id(), true, NotePresentation::restoreLastPosition());
                return;
            }
        }
    } catch (const QHError &) {
    }

    // Also reached when the index could not be read. The check on disk that follows still finds a
    // daily note already written, so a failing store does not lead to a second one.
    const QString root = newNotesFolder();
    const QString url = QHDailyNoteService::dailyNoteURL(date, root);
    const QUuid newID = QUuid::createUuid();
    // A file of the day without an index row is taken as it is, under the id it states.
    if (QFileInfo::exists(url)) {
        const QUuid id = noteID(url, newID);
        // The row goes in first because the next two calls look the note up by id. If the watcher
        // has indexed the file already, insertNoteRow leaves that row alone.
        insertNoteRow(id, dayKey, url, false, stored);
        revealDailyNote(id);
        openNoteWithID(id, true, NotePresentation::restoreLastPosition());
        return;
    }

    QList<std::shared_ptr<QHTask>> tasks;
    QList<std::shared_ptr<QHNote>> notes;
    const QHDailyNoteService::DailySeed seed = QHEditorSettings::shared().dailyNoteSeed();
    // Only what the seed needs is fetched: nothing for a blank note, open tasks for any other
    // seed, and untrashed notes as well for overdueTasksAndActivity. If the store fails, the body
    // is built from whatever was fetched, possibly nothing, and the note is still made.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        if (seed != QHDailyNoteService::DailySeed::blank)
            tasks = context->fetch<QHTask>({ QHPredicate::equal(QStringLiteral("isComplete"), false), {}, {} });
        if (seed == QHDailyNoteService::DailySeed::overdueTasksAndActivity)
            notes = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("isTrashed"), false), {}, {} });
    } catch (const QHError &) {
    }
    const QString body = QHDailyNoteService::startingBody(date, seed, tasks, notes, QStringLiteral("\n"));
    const qsizetype cursor = QHDailyNoteService::cursorAfterHeading(date);
    QString path;
    try {
        path = QHDailyNoteService::createIfNeeded(date, root, body);
    } catch (const QHError &error) {
        showCreateError(error.errorDescription());
        return;
    }
    // The service was not given newID, so the id is read back from the file. That also holds if
    // the file appeared in the meantime and carries an id of its own.
    const QUuid id = noteID(path, newID);
    insertNoteRow(id, dayKey, path, false, stored);
    revealDailyNote(id);
    m_docList->reload(false);
    openFile(path, true, false, NotePresentation::cursor(cursor));
}

void QHRootSplitViewController::revealDailyNote(const QUuid &noteID)
{
    // When the daily list is already showing, only the selection moves. Setting the filter again
    // would be needless.
    if (m_docList->currentFilter().kind() == QHDocListFilter::Kind::dailyNotes) {
        m_docList->selectNote(noteID);
        return;
    }
    // The view flags are reset before the filter changes, so the daily list is not set up while
    // the window still counts as showing trash or archive.
    m_isViewingTrash = false;
    m_isViewingArchived = false;
    m_openReadOnly = false;
    m_container->selectItem(QHDocListFilter::dailyNotes());
    // The selection waits for the list's callback, as the rows of the new filter are not there to
    // select before it.
    m_docList->setFilter(QHDocListFilter::dailyNotes(), [self = QPointer<QHRootSplitViewController>(this), noteID](qsizetype) {
        if (self)
            self->m_docList->selectNote(noteID);
    });
    // The editor keeps its own trash and archive state, which has to follow the window's.
    if (QHEditorViewController *editor = editorViewController()) {
        editor->setShowingTrashed(false);
        editor->setShowingArchived(false);
    }
}

// ---- Templates ----

void QHRootSplitViewController::setTemplateSheets(TemplateSheets sheets)
{
    // Replaces the whole set, for all windows. An empty set turns the template commands off again
    // through canUseTemplates.
    registeredTemplateSheets() = std::move(sheets);
}

bool QHRootSplitViewController::canUseTemplates()
{
    // Only the chooser is required. Without a parameter form, useTemplate still works and creates
    // the note with no values.
    return bool(registeredTemplateSheets().templateChooser);
}

void QHRootSplitViewController::showSheet(QWidget *content, const QString &title, QSize size)
{
    // The sheet takes over the content widget and deletes itself, content included, when closed.
    // It is modal to this window only, and open() returns at once, so results come back through
    // the callbacks given to the factories.
    auto *sheet = new QDialog(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(title);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(sheet);
    layout->addWidget(content);
    sheet->resize(size);
    sheet->open();
}

void QHRootSplitViewController::newFromTemplate()
{
    showTemplateChooser(false);
}

void QHRootSplitViewController::manageTemplates()
{
    showTemplateChooser(true);
}

void QHRootSplitViewController::showTemplateChooser(bool manager)
{
    // Checked here as well as in the menu, because calling an empty templateChooser would throw
    // std::bad_function_call, and the sheet needs a window to belong to.
    if (!canUseTemplates() || !window())
        return;
    QPointer<QHRootSplitViewController> self(this);
    QWidget *chooser = registeredTemplateSheets().templateChooser(manager, [self](const QHTemplate &noteTemplate) {
        if (self)
            self->useTemplate(noteTemplate);
    });
    if (chooser)
        showSheet(chooser, manager ? QStringLiteral("Templates") : QStringLiteral("Choose a Template"), { 520, 420 });
}

int QHRootSplitViewController::parameterFormHeight(qsizetype parameterCount)
{
    // Grows by 56 for each parameter on a base of 146, held between 280 and 560. One parameter
    // gives 202, raised to 280; three give 314; eight give 594, cut to 560.
    return int(std::max<qsizetype>(std::min<qsizetype>(parameterCount * 56 + 146, 560), 280));
}

void QHRootSplitViewController::useTemplate(const QHTemplate &noteTemplate)
{
    // With nothing to ask, or no form to ask with, the note is made at once from empty values, and
    // the resolver and property defaults do the rest.
    if (noteTemplate.parameters.isEmpty() || !registeredTemplateSheets().parameterForm) {
        createNote(noteTemplate, {});
        return;
    }
    if (!window())
        return;
    QPointer<QHRootSplitViewController> self(this);
    QWidget *form = registeredTemplateSheets().parameterForm(noteTemplate, [self, noteTemplate](const TemplateValues &values) {
        if (self)
            self->createNote(noteTemplate, values);
    });
    if (form)
        showSheet(form, QStringLiteral("Create from \"%1\"").arg(noteTemplate.name),
            { 480, parameterFormHeight(noteTemplate.parameters.size()) });
}

QString QHRootSplitViewController::templateFileBase(const QString &resolvedTitle)
{
    QString name;
    // Walks whole code points, so characters outside the basic plane are copied intact. Separators
    // become dashes and the other listed characters vanish: "Q: a/b?" turns into "Q- a-b".
    for (const char32_t scalar : resolvedTitle.trimmed().toUcs4()) {
        switch (scalar) {
        case U':':
        case U'/':
        case U'\\':
            name += u'-';
            break;
        case U'?':
        case U'*':
        case U'"':
        case U'<':
        case U'>':
        case U'|':
        case U'#':
            break;
        default:
            name += QString::fromUcs4(&scalar, 1);
        }
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

QString QHRootSplitViewController::autoTagSuffix(const QHTemplate &noteTemplate, const TemplateValues &values)
{
    static const QString kept = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_/");
    QStringList tags;
    for (const QHTemplateParameter &parameter : noteTemplate.parameters) {
        if (parameter.type != QHPropertyType::project || !parameter.autoTagNote)
            continue;
        // Spaces become dashes before the filter below, which would otherwise drop them and run
        // words together. "Big Plan!" ends as "Big-Plan". Letters outside the ASCII set are
        // dropped, and a value with nothing left adds no tag.
        const QString value = values.value(parameter.name).trimmed().replace(u' ', u'-');
        QString text;
        for (const QChar c : value)
            if (kept.contains(c))
                text += c;
        if (!text.isEmpty())
            tags.append(u'#' + QHProjectTerms::current().plural + u'/' + text);
    }
    // The blank line sets the tags apart from the body. Without tags the result is empty, so the
    // body gains no trailing lines.
    return tags.isEmpty() ? QString() : QStringLiteral("\n\n") + tags.join(u' ');
}

void QHRootSplitViewController::createNote(const QHTemplate &noteTemplate, const TemplateValues &values)
{
    // Template and values are copied into the lambda, so they outlive the sheet that supplied
    // them.
    QTimer::singleShot(0, this, [self = QPointer<QHRootSplitViewController>(this), noteTemplate, values] {
        if (!self)
            return;
        // One timestamp serves both title and body, so their dates and times cannot disagree, even
        // around midnight.
        const QDateTime now = QDateTime::currentDateTime();
        const QString locale = QLocale().name();
        const QHTemplateResolver::Result title = QHTemplateResolver::resolve(noteTemplate.titleTemplate, values, now, locale);
        TemplateValues bodyValues = values;
        // The resolved title is offered to the body as "title", which is why the title is resolved
        // first. A template parameter with that name keeps the value the user gave.
        if (!bodyValues.contains(QStringLiteral("title")))
            bodyValues.insert(QStringLiteral("title"), title.text.trimmed());
        const QHTemplateResolver::Result body = QHTemplateResolver::resolve(noteTemplate.bodyTemplate, bodyValues, now, locale);
        QMap<QString, QString> properties = noteTemplate.propertyDefaults;
        // The template's tag list replaces any "tags" entry among the property defaults; two tags
        // "a" and "b" are written as "a, b".
        if (!noteTemplate.tags.isEmpty())
            properties.insert(QStringLiteral("tags"), noteTemplate.tags.join(QStringLiteral(", ")));
        QString path;
        const QUuid id = QUuid::createUuid();
        try {
            // The tag suffix goes after the body, so the cursor offset worked out for the body
            // alone still holds.
            path = QHNoteFileService::createNote(templateFileBase(title.text), body.text + autoTagSuffix(noteTemplate, bodyValues),
                self->newNotesFolder(), std::nullopt, properties, false, id, true, false);
        } catch (const QHError &error) {
            showCreateError(error.errorDescription());
            return;
        }
        insertNoteRow(id, QHNoteFilename::stem(path), path, false, std::nullopt);
        self->m_docList->reload(false);
        // The resolver's offset counts characters while the editor's cursor counts UTF-16 units,
        // hence the conversion. Without a cursor mark in the template the cursor goes to the
        // start.
        const qsizetype cursor = body.cursorOffset ? utf16Offset(body.text, *body.cursorOffset) : 0;
        self->openFile(path, true, false, NotePresentation::cursor(cursor));
    });
}
