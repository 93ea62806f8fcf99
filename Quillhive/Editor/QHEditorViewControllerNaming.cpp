// Naming new notes: the banner that asks for a name (filled with a suggestion from the text), the
// rename after the first level-1 heading while the name is not locked, the name given on leaving
// an untitled note, and the seed tag a new note starts with. Every rename moves the file inside
// its folder and never overwrites another file.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "Quillhive/Themes/QHEditorColors.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

// Chooses names for notes and moves their files to match. A name comes from the banner's field,
// from the first level-1 heading after a pause in typing, or from the last attempt on leaving the
// note, and all three end in renameNote(), which makes sure a file exists, finds a free name and
// starts the move. A name the user confirms sets nameLocked on the document, which stops heading
// renames from then on. The flags for the banner, the field and the seed tag belong to one note,
// so resetNamingForNewNote() must clear them for the next one.
Q_LOGGING_CATEGORY(qhNamingLog, "com.quillhive.naming")

namespace {

constexpr int namingBannerHeight = 40;
constexpr qreal namingBannerInset = 44;
// Counted in grapheme clusters, so an emoji made of several code units is one character.
constexpr qsizetype shortNameLength = 60;
const QString reservedPlaceholder = QStringLiteral("\"Untitled\" is reserved \u2014 choose a different name");

// Trims first, so that spaces around a reserved name don't get it past the check.
bool isReserved(const QString &name)
{
    return QHNoteFilename::isUntitledDisplayName(QHUnicode::trimmedWhitespace(name));
}

QString cleanName(const QString &text)
{
    return QHNoteFilename::sanitize(text);
}

// A heading's text without its "#" marks and the spaces after them.
QString headingText(const QString &line)
{
    // "## Plan" stops at index 2 after the marks and at 3 after the space, which leaves "Plan". A
    // line of marks alone gives an empty string, and callers treat that as no name.
    qsizetype i = 0;
    while (i < line.size() && line[i] == u'#')
        ++i;
    while (i < line.size() && line[i] == u' ')
        ++i;
    return line.mid(i);
}

// An ordinary line without its Markdown prefix: quote markers, a callout head, a task box, a
// bullet or a list number, and of a table row all but its first cell.
QString withoutLinePrefix(QString line)
{
    // Loops because quotes can be nested: "> > Hi" becomes "> Hi" and then "Hi". The second branch
    // takes a lone ">" or one followed by other white space; ">>" without a space between is left
    // as it is.
    for (;;) {
        if (line.startsWith(QStringLiteral("> ")))
            line = line.mid(2);
        else if (line.startsWith(u'>') && (line.size() == 1 || line[1].isSpace()))
            line = line.mid(1).trimmed();
        else
            break;
    }
    // "[!note] Read this" becomes "Read this". In "[!note]- Title" the rest is "- Title", whose
    // dash the bullet pattern below then removes. Without a closing bracket the line stays whole.
    if (line.startsWith(QStringLiteral("[!"))) {
        const qsizetype close = line.indexOf(u']');
        if (close >= 0) {
            line = line.mid(close + 1);
            if (line.startsWith(u' '))
                line = line.mid(1);
        }
    }
    static const QRegularExpression taskBox(QStringLiteral("^[-*] \\[[ xX/\\-]\\] ?"));
    static const QRegularExpression bullet(QStringLiteral("^[-*] "));
    static const QRegularExpression number(QStringLiteral("^\\d+\\. "));
    // The task box must be tried before the bullet: the bullet pattern also matches "- [x] Buy
    // milk" and would leave "[x] Buy milk". At most one of the three prefixes is removed.
    if (const QRegularExpressionMatch match = taskBox.match(line); match.hasMatch())
        line = line.mid(match.capturedLength());
    else if (const QRegularExpressionMatch match = bullet.match(line); match.hasMatch())
        line = line.mid(match.capturedLength());
    else if (const QRegularExpressionMatch match = number.match(line); match.hasMatch())
        line = line.mid(match.capturedLength());
    // "| Name | Age |" gives "Name". If there is no second bar, everything after the first one is
    // kept.
    if (line.startsWith(u'|')) {
        const QString rest = line.mid(1);
        const qsizetype bar = rest.indexOf(u'|');
        line = (bar < 0 ? rest : rest.left(bar)).trimmed();
    }
    return line;
}

// "#work #plans/2025" matches, "#work today" doesn't. A heading such as "# Plan" doesn't match
// either, because a tag needs a character right after its mark.
bool onlyTags(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("^#[\\p{L}\\p{N}/-]+(\\s+#[\\p{L}\\p{N}/-]+)*$"));
    return tags.match(text.trimmed()).hasMatch();
}

} // namespace

QLineEdit *QHEditorViewController::namingTextField() const
{
    return m_namingTextField;
}

// Names of up to 60 characters pass unchanged. A longer one is cut to 60 and then back to the last
// space in that part, so that no word is split: with the last space at index 54, 54 characters
// remain. Without a space the hard cut at 60 stands.
QString QHEditorViewController::shortName(const QString &cleanName)
{
    if (QHUnicode::graphemeCount(cleanName) <= shortNameLength)
        return cleanName;
    const QString first = QHUnicode::leftGraphemes(cleanName, shortNameLength);
    const qsizetype space = first.lastIndexOf(u' ');
    return space < 0 ? first : first.left(space);
}

bool QHEditorViewController::isUntitledNote() const
{
    const QHDocument *document = currentDocument();
    return document && QHNoteFilename::isUntitledDisplayName(QHUnicode::trimmedWhitespace(document->displayName()));
}

// Returns a plain file path next to the current file with the same extension: for
// /Notes/Untitled.md and "Plan" it is /Notes/Plan.md. A note without a file gives an empty string.
QString QHEditorViewController::namingTargetURL(const QString &name) const
{
    const QHDocument *document = currentDocument();
    if (!document || !document->fileURL())
        return {};
    const QFileInfo file(*document->fileURL());
    const QString extension = file.suffix();
    return QDir(file.absolutePath()).filePath(extension.isEmpty() ? name : name + u'.' + extension);
}

bool QHEditorViewController::nameIsTaken(const QString &name) const
{
    const QHDocument *document = currentDocument();
    if (!document || !document->fileURL())
        return false;
    const QString target = namingTargetURL(name);
    // The note's own file doesn't count as taken, so a note may keep the name it has.
    return QFileInfo::exists(target) && QFileInfo(target).absoluteFilePath() != QFileInfo(*document->fileURL()).absoluteFilePath();
}

// Returns the base itself if it is free, otherwise the first free number from 2 up: with "Plan"
// and "Plan 2" taken the result is "Plan 3". The name is only free at the moment of the check;
// nothing reserves it.
QString QHEditorViewController::uniqueName(const QString &base) const
{
    QString candidate = base;
    for (int number = 2; nameIsTaken(candidate); ++number) {
        const QHDocument *document = currentDocument();
        if (!document || !document->fileURL())
            break;
        candidate = base + u' ' + QString::number(number);
    }
    return candidate;
}

// Makes two passes: first the headings of every level, then ordinary lines. A heading anywhere in
// the note thus wins over text above it, and one that leaves no usable name is passed over in
// favour of the next.
std::optional<QString> QHEditorViewController::namingSuggestion() const
{
    if (!m_documentModel || !m_documentModel->core())
        return std::nullopt;
    const QString text = m_textView->string();
    const QHParagraphList &paragraphs = m_documentModel->core()->paragraphs();
    const auto lineOf = [&text](const Paragraph &paragraph) {
        // A paragraph list that reaches past the end of the text gives an empty line here, which
        // both passes skip.
        return paragraph.range.end() > text.size() ? QString() : text.mid(paragraph.range.location, paragraph.range.length);
    };
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph &paragraph = paragraphs.at(i);
        if (!paragraph.type.isHeading())
            continue;
        const QString name = cleanName(headingText(lineOf(paragraph)));
        if (!name.isEmpty())
            return shortName(name);
    }
    using Case = ParagraphType::Case;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph &paragraph = paragraphs.at(i);
        if (paragraph.type.kind == Case::isEmpty || paragraph.type.kind == Case::codeBlockFence || paragraph.inCodeBlock
            || paragraph.inTable)
            continue;
        const QString line = lineOf(paragraph).trimmed();
        if (line.isEmpty())
            continue;
        const QString rest = withoutLinePrefix(line);
        // Tested after the prefix is gone, so a line like "- #work" is skipped too and a tag
        // doesn't become the note's name.
        if (onlyTags(rest))
            continue;
        const QString name = cleanName(rest);
        if (!name.isEmpty())
            return shortName(name);
    }
    return std::nullopt;
}

// ---- The banner ----

void QHEditorViewController::showNamingBannerIfNeeded()
{
    const QHDocument *document = currentDocument();
    // A dismissed banner stays away until resetNamingForNewNote() clears the flag. The other tests
    // limit the banner to untitled notes that can be renamed here, which excludes daily, trashed,
    // archived, external and read-only ones.
    if (m_namingBanner || m_namingBannerDismissed || m_isShowingTrashedNote || m_isShowingArchivedNote
        || activeCollectionIsReadOnly() || !document || document->isExternalBike || document->isExternalPlain
        || !isUntitledNote() || document->dailyDate)
        return;

    QWidget *banner = makeStripBanner(QStringLiteral("pencil.line"), QStringLiteral("Name"),
        QStringLiteral("Name this note:"), bannerBackground(QHTheme::shared().bannerAccentBackground()));
    banner->setObjectName(QStringLiteral("namingBanner"));
    // The strip's row: icon, label and a stretch; the field takes the stretch's room.
    auto *row = static_cast<QHBoxLayout *>(banner->layout());
    // takeAt() hands the layout item over to the caller, so it has to be deleted here. The index
    // relies on makeStripBanner() adding its stretch last.
    delete row->takeAt(row->count() - 1);
    row->addSpacing(2);

    auto *field = new QLineEdit(banner);
    field->setObjectName(QStringLiteral("namingTextField"));
    QFont fieldFont = field->font();
    fieldFont.setPointSizeF(13);
    field->setFont(fieldFont);
    field->setPlaceholderText(QStringLiteral("Enter a name for this note"));
    field->setMinimumWidth(180);
    // The suggestion is shown already made unique: if "Plan" is taken the field starts with "Plan
    // 2".
    if (const std::optional<QString> suggestion = namingSuggestion())
        field->setText(uniqueName(*suggestion));
    row->addWidget(field, 1, Qt::AlignVCenter);
    row->addSpacing(2);

    auto *name = new QPushButton(QStringLiteral("Name"), banner);
    name->setObjectName(QStringLiteral("namingConfirmButton"));
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addSpacing(-2);

    auto *close = new QToolButton(banner);
    close->setObjectName(QStringLiteral("namingDismissButton"));
    close->setAutoRaise(true);
    close->setFixedSize(20, 20);
    close->setIcon(QIcon(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(QStringLiteral("xmark"), 16, devicePixelRatioF()), QHEditorColors::secondaryLabel())));
    close->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(close, 0, Qt::AlignVCenter);

    // textEdited comes only from the user's own input and not from setText(), so filling in a
    // suggestion doesn't mark the field as edited.
    connect(field, &QLineEdit::textEdited, this, &QHEditorViewController::namingFieldTextDidChange);
    // Return in the field is the "Name" button's key equivalent.
    connect(field, &QLineEdit::returnPressed, this, &QHEditorViewController::confirmNaming);
    connect(field, &QLineEdit::editingFinished, this, &QHEditorViewController::namingFieldDidEndEditing);
    connect(name, &QPushButton::clicked, this, &QHEditorViewController::confirmNaming);
    connect(close, &QToolButton::clicked, this, &QHEditorViewController::dismissNamingBanner);

    m_namingApplyScheduled = false;
    m_namingBanner = banner;
    m_namingTextField = field;
    placeBanner(banner, namingBannerHeight, namingBannerInset);
}

void QHEditorViewController::refreshNamingSuggestion()
{
    if (!m_namingBanner || !m_namingTextField)
        return;
    // Once the user has typed in the field its text is theirs and is no longer replaced. Only the
    // colour is worked out again, since the set of taken names may have changed.
    if (m_userEditedNamingField) {
        refreshNamingFieldColour();
        return;
    }
    const std::optional<QString> suggestion = namingSuggestion();
    // When the note no longer offers a name, the last suggestion stays in the field.
    if (!suggestion || suggestion->isEmpty())
        return;
    const QString name = uniqueName(*suggestion);
    if (m_namingTextField->text() != name)
        m_namingTextField->setText(name);
}

void QHEditorViewController::namingFieldTextDidChange()
{
    if (!m_namingTextField)
        return;
    const QString stripped = QHNoteFilename::stripIllegalCharacters(m_namingTextField->text());
    // setText() moves the cursor to the end and clears the undo history, so the field is rewritten
    // only when a character really had to go.
    if (stripped != m_namingTextField->text())
        m_namingTextField->setText(stripped);
    m_userEditedNamingField = true;
    refreshNamingFieldColour();
}

// Leaving the field applies a name the user typed, just as confirming it would; an untouched
// suggestion is not applied this way. Empty and reserved names are ignored without a message, and
// a taken one is left for renameNote() to number.
void QHEditorViewController::namingFieldDidEndEditing()
{
    if (!m_namingBanner || !m_namingTextField || m_namingBannerDismissed || !m_userEditedNamingField || !isUntitledNote())
        return;
    const QString name = cleanName(m_namingTextField->text());
    if (!name.isEmpty() && !isReserved(name))
        scheduleNamingApply(name);
}

void QHEditorViewController::refreshNamingFieldColour()
{
    if (!m_namingTextField)
        return;
    const QString name = cleanName(m_namingTextField->text());
    // Orange marks a name that can't be used exactly as typed. A taken one can still be confirmed
    // and then gets a number; a reserved one is refused.
    const bool unusable = !name.isEmpty() && (isReserved(name) || nameIsTaken(name));
    QPalette palette = m_namingTextField->palette();
    // The normal colour comes from the application's palette, because the field's own may still be
    // orange from the last check.
    palette.setColor(QPalette::Text, unusable ? QHEditorColors::systemOrange() : QApplication::palette().color(QPalette::Text));
    m_namingTextField->setPalette(palette);
}

void QHEditorViewController::confirmNaming()
{
    if (!m_namingTextField)
        return;
    QString name = cleanName(m_namingTextField->text());
    if (name.isEmpty())
        return;
    if (isReserved(name)) {
        // clear() doesn't emit textEdited, so the colour isn't refreshed by the edit handler and
        // is put back by hand below. The placeholder shows the reason, as the field is now empty.
        m_namingTextField->clear();
        m_namingTextField->setPlaceholderText(reservedPlaceholder);
        QPalette palette = m_namingTextField->palette();
        palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
        m_namingTextField->setPalette(palette);
        return;
    }
    if (nameIsTaken(name))
        name = uniqueName(name);
    // Leaving the field may already have scheduled the apply; the flag keeps the button from
    // scheduling a second one.
    if (!m_namingApplyScheduled)
        scheduleNamingApply(name);
}

void QHEditorViewController::dismissNamingBanner()
{
    m_namingBannerDismissed = true;
    removeNamingBanner();
}

void QHEditorViewController::scheduleNamingApply(const QString &name)
{
    m_namingApplyScheduled = true;
    // The rename waits for the event loop so that the field's or button's signal has finished
    // before the banner they belong to can be removed. The name is held by value until then.
    QTimer::singleShot(0, this, [self = QPointer<QHEditorViewController>(this), name] {
        if (self)
            self->applyNaming(name);
    });
}

void QHEditorViewController::applyNaming(const QString &name)
{
    m_namingApplyScheduled = false;
    // Passing true marks the name as the user's own choice: it is locked, and a failure is shown
    // in an alert.
    renameNote(name, true);
    m_textView->setFocus(Qt::OtherFocusReason);
}

// ---- Renaming ----

void QHEditorViewController::renameNote(const QString &requested, bool lockName)
{
    QHDocument *document = currentDocument();
    if (requested.isEmpty() || isReserved(requested) || !document)
        return;
    // A note that was never saved needs a file first, because the target path is built from the
    // current one. If there is still no file afterwards, the rename is given up.
    document->saveIfUntitled();
    if (!document->fileURL())
        return;
    // Remembered so that a failed move can restore it. The lock is set before the move starts,
    // which keeps a heading timer that fires meanwhile from starting a rename of its own.
    const bool wasLocked = document->nameLocked;
    if (lockName)
        document->nameLocked = true;
    // Forced, so a waiting seed tag is written even if the note has no text yet, and before the
    // file moves.
    applyPendingSeedTag(true);
    // Checked again although callers may have done so: another file may have taken the name since
    // then.
    const QString name = nameIsTaken(requested) ? uniqueName(requested) : requested;
    const QString target = namingTargetURL(name);
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(*document->fileURL()).absoluteFilePath()) {
        // The same name: only the locked name has to reach the file with the next save.
        if (lockName)
            document->updateChangeCount(QHBaseDocument::ChangeType::done);
        return;
    }
    document->nextMoveIsAutomatic = true;
    // The completion may run after the document or the controller is gone, so it holds both
    // through guarded pointers.
    const QPointer<QHDocument> moving(document);
    document->moveToURL(target,
        [self = QPointer<QHEditorViewController>(this), moving, wasLocked, lockName, name](
            const std::shared_ptr<const QHError> &error) {
            if (error) {
                // Restoring the old lock state lets headings rename the note again after a failed
                // attempt, provided they could before.
                if (moving)
                    moving->nameLocked = wasLocked;
                // A rename the user asked for says why it failed; the automatic one only logs.
                if (lockName) {
                    QHAlert alert;
                    alert.style = QHAlert::Style::warning;
                    alert.messageText = QStringLiteral("The note couldn't be renamed");
                    alert.informativeText = error->errorDescription();
                    alert.runModal();
                } else {
                    qCWarning(qhNamingLog) << "rename to" << name << "failed:" << error->errorDescription();
                }
                return;
            }
            // By now the editor may show another note. The file has moved all the same, but the
            // banner, title and signal concern only the note on screen.
            if (!self || !moving || self->currentDocument() != moving || self->m_datalessPreviewFileURL)
                return;
            self->removeNamingBanner();
            // window() returns the widget itself when it has no parent window, and in that case no
            // title is set.
            if (QWidget *window = self->window(); window && window != self)
                window->setWindowTitle(moving->displayName());
            emit self->noteRenamed(moving->displayName());
            if (lockName)
                self->m_textView->setFocus(Qt::OtherFocusReason);
        });
}

// Runs when the heading timer fires, or early from leaveNoteNaming(). It keeps out of the way once
// the name is locked, the user has typed in the naming field or that field has the focus. Only the
// first level-1 heading counts: if it gives no name the search ends there, even if a later one
// would do.
void QHEditorViewController::renameFromFirstHeading()
{
    QHDocument *document = currentDocument();
    if (!document || !m_documentModel || !m_documentModel->core() || document->nameLocked || document->dailyDate
        || m_isShowingTrashedNote || document->isExternalBike || document->isExternalPlain || m_userEditedNamingField
        || (m_namingTextField && m_namingTextField->hasFocus()))
        return;
    const QString text = m_textView->string();
    const QHParagraphList &paragraphs = m_documentModel->core()->paragraphs();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph &paragraph = paragraphs.at(i);
        if (paragraph.type != ParagraphType::heading(1))
            continue;
        if (paragraph.range.end() > text.size())
            return;
        QString name = cleanName(headingText(text.mid(paragraph.range.location, paragraph.range.length))).trimmed();
        if (name.isEmpty())
            return;
        name = shortName(name);
        if (name == document->displayName())
            return;
        // The numbered name is stable: if "Plan" belongs to another file and this note is already
        // "Plan 2", uniqueName() returns "Plan 2" again, as the own file isn't counted, and
        // renameNote() finds the same path and moves nothing.
        if (nameIsTaken(name))
            name = uniqueName(name);
        if (isReserved(name))
            return;
        // The name stays unlocked, so a later change to the heading renames the note again.
        renameNote(name, false);
        return;
    }
}

void QHEditorViewController::applyNamingOnLeave()
{
    if (!m_namingBanner || !isUntitledNote())
        return;
    std::optional<QString> name;
    // Text in the field wins over a fresh suggestion, whether the user typed it or not. If it
    // cleans down to nothing, the note keeps its name and the suggestion isn't tried.
    if (m_namingTextField && !m_namingTextField->text().isEmpty())
        name = cleanName(m_namingTextField->text());
    else
        name = namingSuggestion();
    if (!name || name->isEmpty() || isReserved(*name))
        return;
    renameNote(nameIsTaken(*name) ? uniqueName(*name) : *name, false);
}

// Must be called while the note being left is still the current document, because every step asks
// currentDocument(). A heading rename still waiting for its timer is carried out now, since the
// timer would otherwise fire for the next note or for none. The banner's name comes after it.
void QHEditorViewController::leaveNoteNaming()
{
    if (m_namingSuggestionTimer)
        m_namingSuggestionTimer->stop();
    if (m_headingRenameTimer && m_headingRenameTimer->isActive()) {
        m_headingRenameTimer->stop();
        renameFromFirstHeading();
    }
    applyNamingOnLeave();
}

void QHEditorViewController::resetNamingForNewNote()
{
    m_namingBannerDismissed = false;
    // A tag that was never written is dropped so that it can't land in the next note. A new note's
    // tag therefore has to be set after this call.
    m_pendingSeedTag.reset();
    m_userEditedNamingField = false;
    m_namingApplyScheduled = false;
}

// ---- Seed tag ----

void QHEditorViewController::applyPendingSeedTag(bool force)
{
    if (!m_pendingSeedTag || !currentDocument())
        return;
    const QString text = m_textView->string();
    // Unless forced, the tag waits until the note holds more than white space, and stays pending
    // until then.
    if (!force && text.trimmed().isEmpty())
        return;
    // The tag is taken out before anything is inserted, so a text change caused by the insertion
    // finds nothing pending and can't add it twice.
    const QString tag = QLatin1Char('#') + *std::exchange(m_pendingSeedTag, std::nullopt);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Compares whole words: "#workshop" doesn't count as "#work". A tag already present is used up
    // without being written.
    if (text.split(space, Qt::SkipEmptyParts).contains(tag))
        return;
    // An empty note gets the tag alone; "Hi" becomes "Hi", a blank line, then the tag; "Hi\n"
    // needs just one more line break for the same result.
    const QString separator
        = text.isEmpty() ? QString() : (text.endsWith(u'\n') ? QStringLiteral("\n") : QStringLiteral("\n\n"));
    const QHRange selection = m_textView->selectedRange();
    m_textView->setSelectedRange({ text.size(), 0 });
    m_textView->insertText(separator + tag);
    // Everything is inserted at the end, so the saved selection's offsets are still right.
    m_textView->setSelectedRange(selection);
}

// ---- Typing ----

void QHEditorViewController::editorTextDidChange()
{
    applyPendingSeedTag(false);
    if (m_namingBanner && !m_userEditedNamingField) {
        if (!m_namingSuggestionTimer) {
            m_namingSuggestionTimer = new QTimer(this);
            m_namingSuggestionTimer->setSingleShot(true);
            connect(m_namingSuggestionTimer, &QTimer::timeout, this, &QHEditorViewController::refreshNamingSuggestion);
        }
        // start() on a running timer begins the delay anew, so the suggestion is refreshed only
        // after a pause in typing.
        m_namingSuggestionTimer->start(namingSuggestionDelayMilliseconds);
    }
    const QHDocument *document = currentDocument();
    // A locked name needs no timer. renameFromFirstHeading() tests the lock again, because it can
    // be set while the timer is running.
    if (!document || document->nameLocked)
        return;
    if (!m_headingRenameTimer) {
        m_headingRenameTimer = new QTimer(this);
        m_headingRenameTimer->setSingleShot(true);
        connect(m_headingRenameTimer, &QTimer::timeout, this, &QHEditorViewController::renameFromFirstHeading);
    }
    // Restarted with every change, like the suggestion timer, so a half-typed heading doesn't
    // rename the file at each key.
    m_headingRenameTimer->start(headingRenameDelayMilliseconds);
}
