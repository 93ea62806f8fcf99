/*
 * Changes the two project words of a collection and carries them into its files. The typed words
 * are normalised and validated, confirmed against reference counts read off the main thread,
 * stored, and then handed as a pass to the registered rewriter, whose result comes back as a
 * summary. m_asking covers the stretch from the button press to the answer and m_isRewriting the
 * stretch from there to the end; update() keeps the button off during both. A path that ends early
 * has to clear its flag and call update(), or the button stays off.
 */
#include "ProjectSettingsView.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <cerrno>

using namespace QHSettingsForm;

namespace QHProjectWordsTexts {

namespace {

// Adds a plain "s" for any count but 1, so 0 gives "0 notes" and 1 gives "1 note". It suits just
// nouns with a regular plural.
QString counted(qsizetype count, const QString &noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// The reason of a file that was not written, as a few words in brackets.
QString shortReason(const QString &reason)
{
    // The result carries the reason as text, not as an error code, so a permission failure is
    // recognised by comparing with the text the same report function gives for EACCES. The text is
    // built once.
    static const QString notWritable = QHNoteWriteReport::reason(QHSystemError::fromErrno(EACCES));
    if (reason == notWritable)
        return QStringLiteral("read-only");
    // Spaces go first so that they cannot hide a final full stop, and the stops go because the
    // caller sets its own punctuation around the words. "Disk full. " becomes "Disk full"; a
    // reason of nothing but dots becomes "not written".
    QString words = reason.trimmed();
    while (words.endsWith(u'.'))
        words.chop(1);
    return words.isEmpty() ? QStringLiteral("not written") : words;
}

} // namespace

QString normalised(const QString &word)
{
    // The length is taken after lower-casing, which can change the number of characters.
    const QString lower = word.toLower();
    qsizetype start = 0;
    qsizetype end = lower.size();
    const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && isSpace(lower.at(start)))
        ++start;
    while (end > start && isSpace(lower.at(end - 1)))
        --end;
    // "\t My Work " comes out as "my work": inner spaces stay. For a blank word start meets end
    // and the result is empty.
    return lower.mid(start, end - start);
}

// The plural comes first because it forms the tag. An empty singular with the plural "areas" gives
// "#areas/name   …:name".
QString preview(const QString &singular, const QString &plural)
{
    const QString ellipsis = QStringLiteral("…");
    return u'#' + (plural.isEmpty() ? ellipsis : plural) + QStringLiteral("/name   ")
        + (singular.isEmpty() ? ellipsis : singular) + QStringLiteral(":name");
}

QString confirmationTitle(const QHProjectTermsSnapshot &current, const QString &singular, const QString &plural)
{
    // The four words are passed in a single arg() call, which fills the places in one go, so a
    // word that itself contains "%1" is not filled in again.
    return QStringLiteral("Change “%1/%2” to “%3/%4”?").arg(current.singular, current.plural, singular, plural);
}

QString confirmationMessage(
    const QHash<QString, QHProjectReferenceCounts> &counts, bool singularChanges, bool pluralChanges)
{
    // The counts are summed over the projects. Projects with 2 notes and 1 task, and 3 notes and 0
    // tasks, give "5 project tags and 1 explicitly-tagged task" when both words change.
    qsizetype notes = 0;
    qsizetype tasks = 0;
    for (const QHProjectReferenceCounts &project : counts) {
        notes += project.notes;
        tasks += project.explicitTasks;
    }
    QStringList parts;
    // The plural stands in note tags and the singular in task keywords, so each word that changes
    // brings in its own count.
    if (pluralChanges)
        parts.append(counted(notes, QStringLiteral("project tag")));
    if (singularChanges)
        parts.append(counted(tasks, QStringLiteral("explicitly-tagged task")));
    // Neither word changes when the same words are applied again to catch up after an incomplete
    // pass; the message then names no numbers.
    const QString what = parts.isEmpty() ? QStringLiteral("matching references") : parts.join(QStringLiteral(" and "));
    return QStringLiteral("Rewrites ") + what + QStringLiteral(" across this collection, plus any templates. ")
        + QStringLiteral("(Tasks that inherit their project from a note tag have no keyword text and are left as-is.) ")
        + QStringLiteral("Rewritten notes get a new modified date. Old words remain understood afterwards.");
}

QString summary(const QHProjectFileRewrite::Result &result)
{
    // A refusal is tested before a cancellation, and both return early, so the counts below are
    // reported for a pass that ran to its end.
    if (result.refusal)
        return QStringLiteral("Nothing was rewritten: ") + *result.refusal;
    if (result.cancelled) {
        QString text = QStringLiteral("Cancelled — no note was rewritten.");
        // A message from putting files back is added as a warning; without one the plain sentence
        // stands.
        if (result.putBack) {
            if (const std::optional<QString> message = result.putBack->message())
                text += QStringLiteral(" ⚠ ") + *message;
        }
        return text;
    }
    // This sentence appears even when the counts are 0, while each later one needs something to
    // report. With 3 notes, 4 tags and 1 keyword it reads "Done. 3 notes rewritten (4 tags, 1 task
    // keyword)."
    QString text = QStringLiteral("Done. ") + counted(result.filesModified, QStringLiteral("note"))
        + QStringLiteral(" rewritten (") + counted(result.bodyTagHits, QStringLiteral("tag")) + QStringLiteral(", ")
        + counted(result.taskMetaHits, QStringLiteral("task keyword")) + QStringLiteral(").");
    if (result.templatesModified > 0)
        text += u' ' + counted(result.templatesModified, QStringLiteral("template")) + QStringLiteral(" updated.");
    if (!result.stillSaving.isEmpty())
        text += QStringLiteral(" ⚠ ") + counted(result.stillSaving.size(), QStringLiteral("file"))
            + QStringLiteral(" skipped (still saving) — apply again to catch them.");
    if (!result.notWritten.isEmpty()) {
        QStringList files;
        // The file name without its folder keeps the line short; the reason follows in brackets.
        for (const QHProjectFileRewrite::Result::NotWritten &file : result.notWritten)
            files.append(QFileInfo(file.file).fileName() + QStringLiteral(" (") + shortReason(file.reason) + u')');
        text += QStringLiteral(" ⚠ Not written: ") + files.join(QStringLiteral(", ")) + u'.';
    }
    if (const std::optional<QString> away = QHProjectFileRewrite::describeNotDownloaded(result.notDownloaded, result.notDownloadedWait))
        text += QStringLiteral(" ⚠ ") + *away;
    if (!result.failedTemplates.isEmpty())
        text += QStringLiteral(" ⚠ ")
            + (result.failedTemplates.size() == 1 ? QStringLiteral("Template not saved: ")
                                                  : QStringLiteral("Templates not saved: "))
            + result.failedTemplates.join(QStringLiteral(", ")) + u'.';
    return text;
}

} // namespace QHProjectWordsTexts

namespace Texts = QHProjectWordsTexts;

ProjectSettingsView::ProjectSettingsView(const QHPreferencesContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    QVBoxLayout *form = column(this);
    QGroupBox *terms = section(form, QStringLiteral("Terminology"));
    addHelp(terms,
        QStringLiteral("Choose the words Quillhive uses for projects in this collection. The plural becomes the tag "
                       "prefix, the singular becomes the task keyword."));
    auto *fields = new QWidget(terms);
    auto *grid = new QFormLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    m_singular = new QLineEdit(fields);
    m_singular->setAccessibleName(QStringLiteral("Singular (task keyword)"));
    m_plural = new QLineEdit(fields);
    m_plural->setAccessibleName(QStringLiteral("Plural (tag prefix)"));
    m_preview = new QLabel(fields);
    // The preview repeats what is being typed, so it must not be read as markup.
    m_preview->setTextFormat(Qt::PlainText);
    QFont mono = m_preview->font();
    mono.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt pick another fixed-width font where no family of that name exists.
    mono.setStyleHint(QFont::Monospace);
    m_preview->setFont(smallFont(mono));
    m_preview->setForegroundRole(QPalette::PlaceholderText);
    grid->addRow(QStringLiteral("Singular (task keyword)"), m_singular);
    grid->addRow(QStringLiteral("Plural (tag prefix)"), m_plural);
    grid->addRow(QStringLiteral("Notes will use"), m_preview);
    rows(terms)->addWidget(fields);

    m_validation = addHelp(terms, QString());
    QPalette red = m_validation->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x26, 0x26));
    m_validation->setPalette(red);
    // The red was put into the WindowText colour, so the label has to draw with that role for it
    // to show.
    m_validation->setForegroundRole(QPalette::WindowText);

    auto *buttonRow = new QWidget(terms);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    m_apply = new QPushButton(QStringLiteral("Apply and Rewrite Collection…"), buttonRow);
    buttons->addWidget(m_apply);
    m_progress = new QProgressBar(buttonRow);
    // An empty range turns the bar into a busy indicator, as the view is told of a pass's end but
    // not of its progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 12);
    buttons->addSpacing(4);
    buttons->addWidget(m_progress);
    buttons->addStretch(1);
    rows(terms)->addWidget(buttonRow);

    m_result = addHelp(terms, QString());
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    QGroupBox *note = section(form, QString());
    note->setFlat(true);
    addHelp(note,
        QStringLiteral("Old words keep working: text written with previous terms (or the standard “project:” / "
                       "“#projects/”) is still understood, and the next rewrite pass normalises it. Rewritten notes "
                       "get a new modified date."));

    // Each edit renews the preview and the button's state. The words are validated on the button
    // press, not while typing.
    connect(m_singular, &QLineEdit::textChanged, this, &ProjectSettingsView::update);
    connect(m_plural, &QLineEdit::textChanged, this, &ProjectSettingsView::update);
    connect(m_apply, &QPushButton::clicked, this, &ProjectSettingsView::requestRewrite);
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    // A change of the stored words replaces whatever is in the fields, including words typed but
    // not applied.
    center.addObserver(QString::fromLatin1(QHProjectTerms::terminologyChanged), this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { reload(); });
    // One pass at a time: another one (the project manager's) holds the button off meanwhile.
    if (rewriter())
        center.addObserver(rewriter()->busyChangedNotification, this, QHNotificationCenter::Delivery::mainThread,
            [this](const QHNotification &) { update(); });
    reload();
}

// Shared by all views of the process and empty until registerPane() fills it; the callers test it
// before use.
std::optional<ProjectWordsRewriter> &ProjectSettingsView::rewriter()
{
    static std::optional<ProjectWordsRewriter> registered;
    return registered;
}

void ProjectSettingsView::registerPane(ProjectWordsRewriter rewriter)
{
    // Set before the pane is registered, because the constructor watches for busy changes only if
    // a rewriter is already there.
    ProjectSettingsView::rewriter() = std::move(rewriter);
    QHPreferencesWindowController::registerPane(QHPreferencesTab::projects,
        [](const QHPreferencesContext &context) -> QWidget * { return new ProjectSettingsView(context); });
}

// Showing the pane starts afresh: unapplied words and earlier messages are dropped.
void ProjectSettingsView::showEvent(QShowEvent *event)
{
    reload();
    QWidget::showEvent(event);
}

// Compares in normalised form, so " Project" typed over a stored "project" counts as no change and
// does not enable the button.
bool ProjectSettingsView::hasChanges() const
{
    const QHProjectTermsSnapshot current = QHProjectTerms::current();
    return Texts::normalised(m_singular->text()) != current.singular
        || Texts::normalised(m_plural->text()) != current.plural;
}

// setText() emits textChanged when the text differs, so update() may run in between with one new
// word and one old. The call at the end sees both fields and the cleared messages, and also covers
// fields that did not change. m_isRewriting and m_catchUp are kept, so a reload during a pass does
// not free the button.
void ProjectSettingsView::reload()
{
    const QHProjectTermsSnapshot current = QHProjectTerms::current();
    m_singular->setText(current.singular);
    m_plural->setText(current.plural);
    m_validationMessage.reset();
    m_resultMessage.reset();
    update();
}

// Hides QWidget::update(): inside this class the name means bringing the controls in line with the
// fields and flags, not asking for a repaint.
void ProjectSettingsView::update()
{
    m_preview->setText(Texts::preview(Texts::normalised(m_singular->text()), Texts::normalised(m_plural->text())));
    m_validation->setText(m_validationMessage.value_or(QString()));
    m_validation->setVisible(m_validationMessage.has_value());
    m_result->setText(m_resultMessage.value_or(QString()));
    m_result->setVisible(m_resultMessage.has_value());
    // m_catchUp allows a press with unchanged words: after a cancelled pass the fields equal the
    // stored words, hasChanges() is false, and the button is still on. The rewriter is tested
    // before isBusy() is called on it.
    m_apply->setEnabled(
        (hasChanges() || m_catchUp) && !m_isRewriting && !m_asking && rewriter() && !rewriter()->isBusy());
    m_progress->setVisible(m_isRewriting);
}

QMessageBox *ProjectSettingsView::confirmation() const
{
    // The box is found by its object name among the window's children, and the visibility test
    // passes over one that is closed but not yet deleted.
    for (QMessageBox *box : window()->findChildren<QMessageBox *>())
        if (box->isVisible() && box->objectName() == QStringLiteral("qh-project-words-confirmation"))
            return box;
    return nullptr;
}

void ProjectSettingsView::requestRewrite()
{
    m_resultMessage.reset();
    const QString singular = Texts::normalised(m_singular->text());
    const QString plural = Texts::normalised(m_plural->text());
    // The words are checked in the form in which they will be stored. A problem is shown at once,
    // before any count is read or question asked.
    if (const std::optional<QString> problem = QHProjectTerms::validate(singular, plural)) {
        m_validationMessage = problem;
        update();
        return;
    }
    m_validationMessage.reset();
    // Set before the counts are fetched, so a second press cannot start another question while
    // they load. The answer to the box clears it.
    m_asking = true;
    update();
    // The counts come from the index: read off the main thread, then asked.
    qhOffMain(
        this, [] { return QHProjectStore::shared().referenceCounts(); },
        [this](const QHash<QString, QHProjectReferenceCounts> &counts) { showConfirmation(counts); });
}

void ProjectSettingsView::showConfirmation(const QHash<QString, QHProjectReferenceCounts> &counts)
{
    // The title and message are worked out here, from the words as they stand once the counts have
    // arrived.
    const QHProjectTermsSnapshot current = QHProjectTerms::current();
    const QString singular = Texts::normalised(m_singular->text());
    const QString plural = Texts::normalised(m_plural->text());
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), QString());
    box->setObjectName(QStringLiteral("qh-project-words-confirmation"));
    // The words show as they are typed, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(Texts::confirmationTitle(current, singular, plural));
    box->setInformativeText(Texts::confirmationMessage(counts, singular != current.singular, plural != current.plural));
    QPushButton *rewrite = box->addButton(QStringLiteral("Rewrite Collection"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Return nor Escape starts a
    // rewrite by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The answer may come after the view is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<ProjectSettingsView> self = this;
    QHAlert::present(box, this, [self, rewrite](QAbstractButton *clicked) {
        if (!self)
            return;
        self->m_asking = false;
        // Just the rewrite button goes on; any other way of closing the box counts as a cancel and
        // makes the button usable again.
        if (clicked == rewrite)
            self->startRewrite();
        else
            self->update();
    });
}

void ProjectSettingsView::startRewrite()
{
    // Turned on before the words are stored, so the button stays off through both the storing and
    // the pass. A failed store or finished() turns it off.
    m_isRewriting = true;
    update();
    // Copied on the main thread and captured by value, since the work below must not touch widgets
    // from another thread.
    const QString singular = Texts::normalised(m_singular->text());
    const QString plural = Texts::normalised(m_plural->text());
    // The words are stored first (off the main thread: it is a file write), so that every part of
    // the program understands them before any note changes.
    qhOffMain(
        this,
        [singular, plural]() -> std::optional<QString> {
            // Exceptions are caught here and returned as text, so that a failure reaches the main
            // thread as an ordinary result. QHError comes first because it has a description of
            // its own.
            try {
                QHProjectTerms::shared().update(singular, plural);
            } catch (const QHError &error) {
                return error.errorDescription();
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
            return std::nullopt;
        },
        [this](const std::optional<QString> &failure) {
            // If the words could not be stored, the pass is not started and no note is changed;
            // the reason appears in the validation line.
            if (failure) {
                m_validationMessage = failure;
                m_isRewriting = false;
                update();
                return;
            }
            // The pass uses the terms as read back from the store, not the strings that were
            // typed.
            rewrite(QHProjectTerms::current());
        });
}

void ProjectSettingsView::rewrite(const QHProjectTermsSnapshot &terms)
{
    // The functions in the pass hold their own copy of the terms, as they are still called after
    // this method has returned.
    ProjectWordsPass pass;
    pass.title = QStringLiteral("Project words “%1/%2”").arg(terms.singular, terms.plural);
    pass.transform = [terms](const QString &body) { return QHProjectTextRewrite::reterm(body, terms); };
    // A key that reterming gives no new text for is returned unchanged, so the function has an
    // answer for any key.
    pass.rankKey = [terms](const QString &key) {
        return QHProjectTextRewrite::retermProjectTagText(key, terms).value_or(key);
    };
    pass.templates = QHProjectFileRewrite::retermingTemplates(terms);
    pass.window = window();
    QPointer<ProjectSettingsView> self = this;
    const auto done = [self](const QHProjectFileRewrite::Result &result) {
        if (self)
            self->finished(result);
    };
    // A missing rewriter is reported as a refusal through the same completion, so finished()
    // clears the flag and shows the reason as for any other result.
    if (!rewriter()) {
        QHProjectFileRewrite::Result refused;
        refused.refusal = QStringLiteral("Quillhive cannot rewrite notes here.");
        done(refused);
        return;
    }
    rewriter()->start(std::move(pass), done);
}

void ProjectSettingsView::finished(const QHProjectFileRewrite::Result &result)
{
    m_isRewriting = false;
    // Worked out anew after each pass: one file skipped or not downloaded turns it on, and a later
    // pass without any of these turns it off again.
    m_catchUp = result.refusal || result.cancelled || !result.skippedFiles.isEmpty() || !result.notDownloaded.isEmpty();
    const QHProjectTermsSnapshot current = QHProjectTerms::current();
    // The fields are set first: their change must not clear the summary.
    m_singular->setText(current.singular);
    m_plural->setText(current.plural);
    m_resultMessage = Texts::summary(result);
    // Needed even though the fields were just set: those changes ran update() before the summary
    // was stored, or not at all if the text was the same.
    update();
}
