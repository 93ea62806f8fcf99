// The manager's tidy-up mode: the findings worked out at every refresh, the marks beside the
// property names, the findings the user keeps out of sight, and what each card's button does.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/PropertyManager/QHPropertyManagerRewrites.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/PropertyManager/QHPropertyNotesPane.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(propertyManagerLog)

using QHPropertyTidyUp::Finding;

namespace {

// Matches the whole name, case included, and returns a copy, so a caller can change it or keep it
// while m_definitions is replaced. A name that only notes use gives none.
std::optional<QHPropertyDefinition> named(const QList<QHPropertyDefinition> &definitions, const QString &name)
{
    for (const QHPropertyDefinition &definition : definitions)
        if (definition.name == name)
            return definition;
    return std::nullopt;
}

} // namespace

// Read from the user defaults at each call, with no copy held in the controller, so a save shows
// at the next refreshFindings(). With nothing stored yet the set is empty.
QSet<QString> QHPropertyManagerViewController::keptFindings()
{
    const QStringList stored
        = QHUserDefaults::standard().stringListForKey(keptFindingsKey).value_or(QStringList());
    return QSet<QString>(stored.cbegin(), stored.cend());
}

void QHPropertyManagerViewController::saveKeptFindings(const QSet<QString> &kept)
{
    // A QSet has no fixed order; sorting makes the same set give the same stored list.
    QStringList sorted(kept.cbegin(), kept.cend());
    std::sort(sorted.begin(), sorted.end());
    QHUserDefaults::standard().setStringList(keptFindingsKey, sorted);
}

// Works the findings out from m_definitions and m_notesByProperty, then brings the row's count,
// the dots and the cards in line, in that order. Until the first fetch of the notes arrives there
// are no findings and the count is none rather than 0, as nothing is known yet.
void QHPropertyManagerViewController::refreshFindings()
{
    m_findings = m_notesFetched
        ? QHPropertyTidyUp::findings(m_definitions, m_notesByProperty, keptFindings(), QLocale::system())
        : QList<Finding>();
    qCDebug(propertyManagerLog, "tidy up: %lld findings", qlonglong(m_findings.size()));
    m_tidyUpRow->count = m_notesFetched ? std::optional(int(m_findings.size())) : std::nullopt;
    m_tidyUpRow->updateLabels();

    // Keyed by property name, as the list's model looks them up. One property can gather lines of
    // both sorts, which then give it two dots.
    QHash<QString, QHPropertyListModel::Marks> marks;
    for (const Finding &finding : std::as_const(m_findings)) {
        if (const auto *stray = std::get_if<Finding::StrayValues>(&finding.kind)) {
            QStringList values;
            for (const QHPropertyTidyUp::StrayValue &value : stray->values)
                values.append(value.value);
            marks[stray->property].tidy.append(
                QStringLiteral("Values that aren't options: ") + values.join(QStringLiteral(", ")));
        } else if (const auto *broken = std::get_if<Finding::BrokenRules>(&finding.kind)) {
            const qsizetype n = broken->notes.size();
            marks[broken->property].rules.append(QStringLiteral("Values that break the rules: ") + QString::number(n)
                + (n == 1 ? QStringLiteral(" note") : QStringLiteral(" notes")));
        }
    }
    // The model reads m_findingMarks through a pointer, so the new marks must be in place before
    // it is told. Equal marks cause no repaint.
    if (marks != m_findingMarks) {
        m_findingMarks = std::move(marks);
        m_model->marksChanged();
    }

    if (!m_isTidyingUp)
        return;
    // The list was just rebuilt, so the selection is found again by ID. When its finding is gone,
    // the first one takes over, or none if the list is empty.
    const bool selectedStays = m_selectedFindingID
        && std::any_of(m_findings.cbegin(), m_findings.cend(),
            [&](const Finding &finding) { return finding.id() == *m_selectedFindingID; });
    if (!selectedStays)
        m_selectedFindingID = m_findings.isEmpty() ? std::nullopt : std::optional(m_findings.first().id());
    m_tidyUpView->show(m_findings, m_selectedFindingID, m_notesFetched, !QHPropertyWriteQueue::shared().isBusy());
}

void QHPropertyManagerViewController::tidyUpClicked()
{
    if (m_isTidyingUp)
        return;
    commitOptionChanges();
    // Moving the focus ends an edit in the description or a validation field while its row is
    // still selected. Their commits read selectedDefinition(), which is none once the selection is
    // cleared.
    m_table->setFocus();
    // Must be set before the selection is cleared: selectionChanged() then sees the mode without a
    // row and returns, instead of showing the empty detail.
    m_isTidyingUp = true;
    m_table->clearSelection();
    const bool selectedStays = m_selectedFindingID
        && std::any_of(m_findings.cbegin(), m_findings.cend(),
            [&](const Finding &finding) { return finding.id() == *m_selectedFindingID; });
    if (!selectedStays)
        m_selectedFindingID = m_findings.isEmpty() ? std::nullopt : std::optional(m_findings.first().id());
    updateDetailPane();
}

void QHPropertyManagerViewController::selectFinding(const Finding &finding)
{
    if (finding.id() == m_selectedFindingID)
        return;
    m_selectedFindingID = finding.id();
    // Only the selection is redrawn; the cards themselves stay as they are.
    m_tidyUpView->selectedID = m_selectedFindingID;
    m_tidyUpView->updateSelection();
    updateNotesPane();
}

void QHPropertyManagerViewController::performTidyUpAction(
    const QHPropertyTidyUpView::Action &action, const Finding &finding, QWidget *sender)
{
    using Case = QHPropertyTidyUpView::Action::Case;
    // Keeping a finding out of sight touches the user defaults alone, no note and no schema, so it
    // works even while the write queue is busy.
    if (action.kind == Case::keep) {
        QSet<QString> kept = keptFindings();
        kept.insert(finding.keepKey());
        saveKeptFindings(kept);
        refreshFindings();
        updateNotesPane();
        return;
    }
    // The other actions, showNotes included, beep and do nothing during a rewrite.
    if (QHPropertyWriteQueue::shared().isBusy()) {
        QApplication::beep();
        return;
    }
    // None for a property that notes use without a definition; the cases that need a definition
    // then do nothing.
    const std::optional<QHPropertyDefinition> definition = named(m_definitions, finding.name());
    switch (action.kind) {
    case Case::merge:
        QHPropertyManagerRewrites::beginMerge(*this, finding.name(), action.target);
        break;
    case Case::addToList:
        // The popover needs a widget to point at, so the whole card view stands in when no button
        // was passed.
        showCreateProperty(finding.name(), sender ? sender : m_tidyUpView);
        break;
    case Case::addAsOptions:
        addStrayValuesAsOptions(finding);
        break;
    case Case::showNotes:
    // Both only select the property's row; selectionChanged() then leaves the tidy-up mode and
    // shows its definition.
    case Case::editRules:
        if (definition)
            selectDefinition(definition->id);
        break;
    case Case::remove:
        if (definition) {
            const QPointer<QHPropertyManagerViewController> self(this);
            // Waits for the next turn of the event loop, so the button's click is fully handled
            // before the delete starts. The definition is captured by value, so a reload in
            // between doesn't change what is deleted.
            QTimer::singleShot(0, this, [self, definition] {
                if (self)
                    QHPropertyManagerRewrites::deleteProperty(*self, *definition);
            });
        }
        break;
    case Case::keep:
        break;
    }
}

void QHPropertyManagerViewController::addStrayValuesAsOptions(const Finding &finding)
{
    const auto *stray = std::get_if<Finding::StrayValues>(&finding.kind);
    if (!stray)
        return;
    // Read afresh from the store, not from m_definitions, so the new options are added to the list
    // as it is stored now.
    std::optional<QHPropertyDefinition> definition = named(QHPropertySchemaStore::shared().loadAll(), stray->property);
    if (!definition)
        return;
    if (!QHCollectionStore::shared().isActiveCollectionWritable()) {
        showErrorAlert(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
        return;
    }
    QStringList added;
    // Keeps the order of the finding and skips what is there already: with options A and B, the
    // stray values C, B, C add only C.
    for (const QHPropertyTidyUp::StrayValue &value : stray->values)
        if (!definition->options.contains(value.value) && !added.contains(value.value))
            added.append(value.value);
    if (added.isEmpty())
        return;
    definition->options += added;
    try {
        QHPropertySchemaStore::shared().update(*definition);
    } catch (const QHError &error) {
        showErrorAlert(error);
        return;
    }
    reload();
}

QHPropertyDefinition QHPropertyManagerViewController::leftoverDefinition(const QString &name)
{
    if (const auto found = m_leftoverDefinitions.constFind(name); found != m_leftoverDefinitions.cend())
        return *found;
    QHPropertyDefinition definition;
    definition.id = QHRandomUuid::make();
    definition.name = name;
    definition.type = QHPropertyType::text;
    definition.createdDate = QDateTime::currentDateTimeUtc();
    m_leftoverDefinitions.insert(name, definition);
    return definition;
}

void QHPropertyManagerViewController::updateNotesPaneForFinding()
{
    const auto finding = std::find_if(m_findings.cbegin(), m_findings.cend(),
        [&](const Finding &f) { return f.id() == m_selectedFindingID; });
    if (finding == m_findings.cend()) {
        m_notesPane->show(std::nullopt, {}, m_notesFetched);
        return;
    }
    const QString name = finding->name();
    QList<QHPropertyRewriter::NoteUse> uses = m_notesByProperty.value(name);
    if (std::holds_alternative<Finding::NotInList>(finding->kind)) {
        m_notesPane->show(leftoverDefinition(name), uses, m_notesFetched);
        return;
    }
    // Narrows the list to the notes that break a rule. uses is a copy, so m_notesByProperty keeps
    // them all for the counts.
    if (const auto *broken = std::get_if<Finding::BrokenRules>(&finding->kind)) {
        QSet<QUuid> ids;
        for (const QHPropertyTidyUp::RuleBreak &note : broken->notes)
            ids.insert(note.noteID);
        uses.removeIf([&](const QHPropertyRewriter::NoteUse &use) { return !ids.contains(use.id); });
    }
    m_notesPane->show(named(m_definitions, name), uses, m_notesFetched);
}
