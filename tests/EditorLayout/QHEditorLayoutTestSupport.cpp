/*
 * Builds an open note that layout tests can query and draw. QHLayoutTestNote fixes the settings,
 * attaches a model to a document, waits for styling, and only then gives the layout its storage
 * and data source. From then on the layout asks QHLayoutTestDataSource about paragraphs, and it
 * answers from the model's core unless a test has set its own answer. QHLayoutHost paints that
 * same layout and repaints when the layout signals a change. Styling finishes through the event
 * loop, so a test that edits the storage has to wait again before it measures.
 */
#include "tests/EditorLayout/QHEditorLayoutTestSupport.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPaintEvent>
#include <QThread>

const QHParagraphList &QHLayoutTestDataSource::paragraphs() const
{
    // Static, because the function returns a reference that must outlive the call when there is no
    // core.
    static const QHParagraphList empty;
    return m_model.core() ? m_model.core()->paragraphs() : empty;
}

std::optional<qsizetype> QHLayoutTestDataSource::paragraphIndex(QHRange forRange) const
{
    return m_model.core() ? m_model.core()->findParagraphIndex(forRange) : std::nullopt;
}

bool QHLayoutTestDataSource::hasChildren(qsizetype at) const
{
    return m_model.core() && at >= 0 && at < paragraphs().size() && m_model.core()->hasChildren(at);
}

bool QHLayoutTestDataSource::childrenFolded(qsizetype at) const
{
    return m_model.core() && at >= 0 && at < paragraphs().size() && m_model.core()->childrenFolded(at);
}

macOSLayoutManagerDataSource::TaskCounts QHLayoutTestDataSource::taskCounts(qsizetype forParagraph) const
{
    // A count set by the test wins before the core or the range is looked at, so it works for any
    // index.
    if (counts.contains(forParagraph))
        return counts.value(forParagraph);
    if (!m_model.core() || forParagraph < 0 || forParagraph >= paragraphs().size())
        return {};
    const TaskSummary summary = m_model.core()->taskStats(forParagraph);
    return { summary.total, summary.complete };
}

bool QHLayoutTestDataSource::isHoisted() const
{
    return m_model.core() && m_model.core()->isHoisted();
}

std::optional<QUuid> QHLayoutTestDataSource::hoistedRootID() const
{
    return m_model.core() ? m_model.core()->hoistedRootID() : std::nullopt;
}

bool QHLayoutTestDataSource::isMeaningfullyHoistable(qsizetype at) const
{
    // A set answer, even false, holds for every index; only an unset one falls through to the
    // core.
    if (hoistableAnswer)
        return *hoistableAnswer;
    return m_model.core() && at >= 0 && at < paragraphs().size() && m_model.core()->isMeaningfullyHoistable(at);
}

void qhDrainEvents()
{
    // Handlers may queue work for a later turn, hence several passes; the number is fixed and does
    // not wait for idleness.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void qhUseLayoutTestSettings()
{
    QHEditorSettings::registerDefaults();
    QHUserDefaults &defaults = QHUserDefaults::standard();
    defaults.setString(QStringLiteral("editorFontName"), QStringLiteral("DejaVu Sans"));
    defaults.setDouble(QStringLiteral("editorFontSize"), 14);
    // Drops a stored choice so that one left by an earlier test cannot carry over.
    defaults.removeObject(QHHiddenMarkdown::showMarkdownKey());
    QHTheme::shared().setTheme(QHMacThemeName::light);
    QHEditorSettings::shared().setColoredHeadings(false);
}

QHLayoutTestNote::QHLayoutTestNote(const QString &text, bool hidesMarkdown)
{
    qhUseLayoutTestSettings();
    document.documentText = text;
    document.noteTitle = QStringLiteral("Tour");
    model->renderer().refresh();
    model->attachToDocument(&document, [] { return qsizetype(0); });
    waitForStyling();
    source = std::make_shared<QHLayoutTestDataSource>(*model);
    layout.setHidesMarkdown(hidesMarkdown);
    layout.setContainerWidth(600);
    layout.setTextStorage(&model->storage());
    layout.setDataSource(source);
}

QHLayoutTestNote::~QHLayoutTestNote()
{
    // The layout lets go of the storage while the model that owns it is still attached and alive.
    layout.setTextStorage(nullptr);
    model->detachFromDocument();
}

void QHLayoutTestNote::waitForStyling()
{
    QElapsedTimer timer;
    timer.start();
    // Gives up after 60 seconds without reporting it; the caller's own expectations then decide.
    while (model->presentationPending() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    qhDrainEvents();
}

QHLayoutHost::QHLayoutHost(macOSLayoutManager &layout, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
{
    // Qt no longer clears the background, so paintEvent must fill the whole exposed rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(&m_layout, &macOSLayoutManager::needsDisplay, this, [this](const QRectF &rect) {
        // A null rectangle asks for a full repaint; others are rounded outwards so that partly
        // covered pixels are redrawn too.
        if (rect.isNull())
            update();
        else
            update(rect.toAlignedRect().intersected(this->rect()));
    });
}

QImage QHLayoutHost::grabImage()
{
    return grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

void QHLayoutHost::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QHTheme::shared().backgroundText());
    m_layout.draw(&painter, event->rect());
}
