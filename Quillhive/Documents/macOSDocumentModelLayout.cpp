// What the editor's layout asks the model of the open note while it draws, answered from the
// document core and, for outlines opened from outside the collections, from the outline's own
// record of row attributes. Without a core every answer is the neutral one.

#include "Quillhive/Documents/macOSDocumentModel.h"

#include "QHCore/Bike/QHBikeAttributeChits.h"
#include "Quillhive/Documents/QHBikeChitSettings.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"

namespace {

// The static inside the function is built on first use, so its construction does not depend on the
// order of other globals. It is empty until setExternalFolderCheck fills it and is shared by all
// models.
std::function<bool(const QString &)> &externalFolderCheck()
{
    static std::function<bool(const QString &)> check;
    return check;
}

} // namespace

const QHParagraphList &macOSDocumentModel::paragraphs() const
{
    // The method returns a reference, so the empty list must outlive the call.
    static const QHParagraphList none;
    return m_core ? m_core->paragraphs() : none;
}

// No core and no matching paragraph both come back as no value.
std::optional<qsizetype> macOSDocumentModel::paragraphIndex(QHRange forRange) const
{
    return m_core ? m_core->findParagraphIndex(forRange) : std::nullopt;
}

// The bounds are tested before the core is asked, so an index left over from before an edit
// answers false and never reaches the core.
bool macOSDocumentModel::hasChildren(qsizetype at) const
{
    return m_core && at >= 0 && at < m_core->paragraphs().size() && m_core->hasChildren(at);
}

bool macOSDocumentModel::childrenFolded(qsizetype at) const
{
    return m_core && at >= 0 && at < m_core->paragraphs().size() && m_core->childrenFolded(at);
}

// The first number is the total and the second the completed part. An index out of range gives the
// default counts.
macOSLayoutManagerDataSource::TaskCounts macOSDocumentModel::taskCounts(qsizetype forParagraph) const
{
    if (!m_core || forParagraph < 0 || forParagraph >= m_core->paragraphs().size())
        return {};
    // With 2 rows not started, 1 in progress, 3 done and 1 cancelled, an outline reports 6 and 3,
    // while other notes use the core's own total and complete figures.
    const TaskSummary summary = m_core->taskStats(forParagraph);
    // An outline counts its cancelled rows in neither number.
    if (m_document && m_document->isExternalBike)
        return { summary.notStarted + summary.inProgress + summary.done, summary.done };
    return { summary.total, summary.complete };
}

std::optional<QString> macOSDocumentModel::estimateTotalText(qsizetype forParagraph) const
{
    // Outline estimates are shown once the outline format can present a total.
    Q_UNUSED(forParagraph)
    return std::nullopt;
}

bool macOSDocumentModel::hasTaskComments(qsizetype at) const
{
    if (!m_core || at < 0 || at >= m_core->paragraphs().size())
        return false;
    const Paragraph &row = m_core->paragraphs().at(at);
    // This tests that the comments field is present, not that it has content.
    return row.taskDetail && row.taskDetail->comments.has_value();
}

void macOSDocumentModel::flushPendingDisplayRefresh()
{
    if (!m_needsFullDisplayRefresh)
        return;
    // The flag is lowered first, so a request raised while the layouts are being invalidated is
    // kept for the next flush.
    m_needsFullDisplayRefresh = false;
    const QHRange whole { 0, m_storage.length() };
    for (QHTextStorageLayout *layout : m_storage.layouts()) {
        // Other kinds of layout may be attached to the same storage and are passed over.
        if (auto *manager = dynamic_cast<macOSLayoutManager *>(layout))
            manager->invalidateDisplay(whole);
    }
}

std::optional<QUrl> macOSDocumentModel::bikedPackageURL() const
{
    if (!m_document || !m_document->isBikedPackage)
        return std::nullopt;
    // A package without a file yet has no address to give.
    const std::optional<QString> file = m_document->fileURL();
    if (!file)
        return std::nullopt;
    return QUrl::fromLocalFile(*file);
}

// Answers only for an outline opened from outside that has its attribute record. The record is
// keyed by paragraph id, so the index is first turned into the row's id.
QMap<QString, QString> macOSDocumentModel::attachmentModes(qsizetype forParagraph) const
{
    if (!m_document || !m_document->isExternalBike || !m_document->externalRoundTrip || !m_core || forParagraph < 0
        || forParagraph >= m_core->paragraphs().size())
        return {};
    return m_document->externalRoundTrip->attachmentModes(m_core->paragraphs().at(forParagraph).id);
}

std::optional<QUuid> macOSDocumentModel::hoistedRootID() const
{
    return m_core ? m_core->hoistedRootID() : std::nullopt;
}

bool macOSDocumentModel::isMeaningfullyHoistable(qsizetype at) const
{
    return m_core && at >= 0 && at < m_core->paragraphs().size() && m_core->isMeaningfullyHoistable(at);
}

bool macOSDocumentModel::hasVisibleChits(qsizetype forParagraph) const
{
    // Builds the full list and tests it for emptiness, so this answer cannot disagree with what
    // chits returns.
    return !chits(forParagraph).isEmpty();
}

QList<QHBikeAttributeChits::Chit> macOSDocumentModel::chits(qsizetype forParagraph) const
{
    if (!m_document || !m_document->isExternalBike || !m_document->externalRoundTrip || !m_core || forParagraph < 0
        || forParagraph >= m_core->paragraphs().size())
        return {};
    const Paragraph &paragraph = m_core->paragraphs().at(forParagraph);
    const QList<std::pair<QString, QString>> attributes = m_document->externalRoundTrip->extraAttributes(paragraph.id);
    const std::optional<QString> done = m_document->externalRoundTrip->doneTimestamp(paragraph.id);
    // A done timestamp is enough on its own: a row without extra attributes still goes on to the
    // settings below.
    if (attributes.isEmpty() && !done)
        return {};
    QHBikeChitSettings &settings = QHBikeChitSettings::shared();
    return QHBikeAttributeChits::chits(attributes, done, settings.hidden(), settings.properties(), paragraph.type);
}

// Replaces the check for every model. A renderer already set up keeps its old answer until
// updateRendererForDocument runs again.
void macOSDocumentModel::setExternalFolderCheck(std::function<bool(const QString &filePath)> check)
{
    externalFolderCheck() = std::move(check);
}

void macOSDocumentModel::updateRendererForDocument()
{
    const bool external = m_document && (m_document->isExternalBike || m_document->isExternalPlain);
    // The file is asked for only when the document is external, so for any other document relative
    // links end up disallowed below.
    const std::optional<QString> file = external ? m_document->fileURL() : std::nullopt;
    const std::function<bool(const QString &)> &check = externalFolderCheck();
    // Relative links need all three: a file, an installed check and its approval. The test of
    // `check` must come before the call, because calling an empty std::function throws.
    renderer().setAllowsRelativeLinks(file && check && check(*file));
    renderer().setExternalDocument(external);
}
