#pragma once
// An open note for the layout's tests: a real document model over a note text, the layout on its
// storage, a data source that answers from the model's core with a few answers the tests set,
// and a read-only host widget that draws the layout at a fixed size.

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QImage>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QHLayoutTestDataSource : public macOSLayoutManagerDataSource {
public:
    explicit QHLayoutTestDataSource(macOSDocumentModel &model)
        : m_model(model)
    {
    }

    const QHParagraphList &paragraphs() const override;
    std::optional<qsizetype> paragraphIndex(QHRange forRange) const override;
    bool hasChildren(qsizetype at) const override;
    bool childrenFolded(qsizetype at) const override;
    bool suppressesGutterControls() const override { return false; }
    TaskCounts taskCounts(qsizetype forParagraph) const override;
    std::optional<QString> estimateTotalText(qsizetype forParagraph) const override
    {
        return estimates.contains(forParagraph) ? std::optional<QString>(estimates.value(forParagraph)) : std::nullopt;
    }
    bool hasTaskComments(qsizetype at) const override { return commented.contains(at); }
    void flushPendingDisplayRefresh() override { ++flushes; }
    void setNeedsFullDisplayRefresh() override { }
    std::optional<QUrl> bikedPackageURL() const override { return std::nullopt; }
    QMap<QString, QString> attachmentModes(qsizetype) const override { return {}; }
    bool isHoisted() const override;
    std::optional<QUuid> hoistedRootID() const override;
    bool isMeaningfullyHoistable(qsizetype at) const override;
    bool hasVisibleChits(qsizetype forParagraph) const override { return chitsByRow.contains(forParagraph); }
    QList<QHBikeAttributeChits::Chit> chits(qsizetype forParagraph) const override
    {
        return chitsByRow.value(forParagraph);
    }

    // Answers the tests set in place of the core's.
    QHash<qsizetype, TaskCounts> counts;
    QHash<qsizetype, QString> estimates;
    QSet<qsizetype> commented;
    QHash<qsizetype, QList<QHBikeAttributeChits::Chit>> chitsByRow;
    std::optional<bool> hoistableAnswer;
    int flushes = 0;

private:
    macOSDocumentModel &m_model;
};

struct QHLayoutTestNote {
    // Loads text with the test fonts (DejaVu Sans 14) and Markdown hidden; the layout is 600
    // points wide.
    explicit QHLayoutTestNote(const QString &text, bool hidesMarkdown = true);
    ~QHLayoutTestNote();

    QHTextStorage &storage() { return model->storage(); }
    // Waits until every paragraph is styled.
    void waitForStyling();

    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    std::shared_ptr<QHLayoutTestDataSource> source;
    macOSLayoutManager layout;
};

// Draws a layout read-only: what the editor's text view draws, without editing.
class QHLayoutHost : public QWidget {
public:
    explicit QHLayoutHost(macOSLayoutManager &layout, QWidget *parent = nullptr);
    // The whole frame at the widget's size.
    QImage grabImage();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    macOSLayoutManager &m_layout;
};

// Turns the event loop a few times.
void qhDrainEvents();
// Sets the test fonts and the light theme; call before a note is loaded.
void qhUseLayoutTestSettings();
