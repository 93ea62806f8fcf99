#pragma once
// The editor's paragraph renderer: one paragraph of Markdown to styled text with the fonts of the
// editor settings and the colours of the current theme. The note loader calls it on its own
// thread, so everything that needs the main thread (settings, theme, font measurements) is taken
// there into a snapshot, renewed when the theme, the editor settings or the Markdown display
// change; render() reads only the snapshot and is safe on any thread.

#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHMarkupRenderer.h"
#include "Quillhive/EditorLayout/macOSRenderTheme.h"

#include <QHash>
#include <QObject>
#include <QTextCursor>

#include <array>
#include <memory>
#include <vector>
#include <mutex>

class macOSMarkupRenderer : public QHMarkupRenderer {
public:
    // Widths of the markers a paragraph's wrapped lines hang behind, measured in one font.
    struct Metrics {
        qreal fontSize = 0;
        qreal space = 0;
        qreal bullet = 0;
        qreal quote = 0;
        qreal openTask = 0;
        qreal doneTask = 0;
        // Index n: the width of the number n followed by "."; longer numbers add up their characters.
        QList<qreal> numbers;
        std::array<qreal, 11> digitsAndPoint {};

        static Metrics measure(const QFont &font);
        qreal numberWidth(qint64 number) const;
    };

    // Created on the main thread, whose notifications keep the snapshot current.
    explicit macOSMarkupRenderer(macOSRenderTheme theme = {});
    ~macOSMarkupRenderer() override;
    macOSMarkupRenderer(const macOSMarkupRenderer &) = delete;
    macOSMarkupRenderer &operator=(const macOSMarkupRenderer &) = delete;

    const macOSRenderTheme &renderTheme() const { return m_theme; }
    bool zenMode() const { return m_zenMode; }
    bool allowsRelativeLinks() const { return m_allowsRelativeLinks; }
    bool isExternalDocument() const { return m_isExternalDocument; }
    // Main thread; each renews the snapshot.
    void setZenMode(bool on);
    void setAllowsRelativeLinks(bool on);
    void setExternalDocument(bool external);
    void refresh();

    const QHRenderTheme &theme() const override;
    QHAttributedString render(const QString &text, const ParagraphType &paragraphType, int tabLevel) const override;
    QHMutableAttributedString render(
        const QString &text, const ParagraphType &paragraphType, int tabLevel, const QHRenderContext &context) const;

    // Main thread: a whole note styled line by line for read-only views (previews, pages of notes
    // not yet downloaded), in font when given, else the editor's body font; nothing is marked
    // for hiding and no line knows of code blocks, tables or comments around it.
    QHMutableAttributedString renderText(const QString &text, const std::optional<QFont> &font = {}) const;
    // Writes a rendered text at the cursor with its fonts and colours.
    static void insert(QTextCursor &cursor, const QHMutableAttributedString &rendered);

    // The batch renderer's values for the current settings, theme and this renderer's modes, as
    // background rendering of whole notes uses them.
    QHBatchRenderer::Configuration batchConfiguration() const;

    // Main thread: read the settings and the theme now.
    QColor headingColor(int level) const;
    QColor admonitionColor(const QString &type) const;
    QHParagraphStyle paragraphStyle(int tabLevel, const ParagraphType &paragraphType, const QFont &font, int quoteLevel,
        bool isExternalDocument) const;

private:
    struct Snapshot;
    std::shared_ptr<const Snapshot> snapshot() const;
    std::shared_ptr<const Snapshot> takeSnapshot() const;

    macOSRenderTheme m_theme;
    bool m_zenMode = false;
    bool m_allowsRelativeLinks = false;
    bool m_isExternalDocument = false;
    mutable std::mutex m_lock;
    std::shared_ptr<const Snapshot> m_snapshot;
    std::vector<std::shared_ptr<const Snapshot>> m_retired;
    QObject m_observer;
};
