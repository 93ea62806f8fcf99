#pragma once
// What the editor's text view keeps for its helper panels: the panels themselves (made on first
// use and kept for the view's life, hidden when closed, with the view as their delegate), the
// anchors that tie each open panel to the text typed after its trigger, and the command palette's
// state.

#include "QHEditorPanels.h"

#include <QTimer>

#include <memory>
#include <optional>

class QHEditorTextView;

class QHEditorPanelState {
public:
    explicit QHEditorPanelState(QHEditorTextView &view);
    ~QHEditorPanelState();

    QHTagHelperPanel *tagHelper();
    QHBacklinkHelperPanel *backlinkHelper();
    QHDatePickerPanel *datePicker();
    QHCommandPalettePanel *commandPalette();
    QHProjectPickerPanel *projectPicker();
    QHContextPickerPanel *contextPicker();
    // The panels made so far (none is made here).
    QHTagHelperPanel *madeTagHelper() const { return m_tagHelper.get(); }
    QHBacklinkHelperPanel *madeBacklinkHelper() const { return m_backlinkHelper.get(); }
    QHDatePickerPanel *madeDatePicker() const { return m_datePicker.get(); }
    QHCommandPalettePanel *madeCommandPalette() const { return m_commandPalette.get(); }
    QHProjectPickerPanel *madeProjectPicker() const { return m_projectPicker.get(); }
    QHContextPickerPanel *madeContextPicker() const { return m_contextPicker.get(); }

    // Character indices right after each trigger ("#", "[[", "@", "/").
    std::optional<qsizetype> tagHelperAnchor;
    std::optional<qsizetype> backlinkHelperAnchor;
    std::optional<qsizetype> datePickerAnchor;
    std::optional<qsizetype> commandPaletteAnchor;
    // The key the next date pick writes, and whether the palette opened the picker.
    QString datePickerMetadataKey = QStringLiteral("due");
    bool datePickerFromCommandPalette = false;
    // Where the palette was last shown; empty when it is not.
    QRect commandPaletteFixedScreenRect;
    bool commandPaletteChainingMode = false;
    // The delayed opening of the palette; pending while it runs.
    QTimer commandPaletteShowTask;
    bool commandPaletteSelectionMade = false;
    bool commandPaletteDismissedByTyping = false;

private:
    QHEditorTextView &m_view;
    std::unique_ptr<QHTagHelperPanel> m_tagHelper;
    std::unique_ptr<QHBacklinkHelperPanel> m_backlinkHelper;
    std::unique_ptr<QHDatePickerPanel> m_datePicker;
    std::unique_ptr<QHCommandPalettePanel> m_commandPalette;
    std::unique_ptr<QHProjectPickerPanel> m_projectPicker;
    std::unique_ptr<QHContextPickerPanel> m_contextPicker;
};
