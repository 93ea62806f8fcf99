#pragma once
// The Editor tab: the fonts of the four text roles with live samples, spacing, display, privacy,
// fold animation, line width and zen. Every control writes its preference at once.

#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFontDialog;
class QLabel;
class QPushButton;

class QHEditorSettingsPane : public QWidget {
    Q_OBJECT
public:
    enum class FontRole { body, heading, code, comment };

    static QString foldAnimationKey() { return QStringLiteral("FoldAnimationEnabled"); }
    // Shown on boards' web links; on while never written.
    static QString whiteboardLinkPreviewsKey() { return QStringLiteral("QHWhiteboardLinkPreviews"); }
    static const QString customTag;

    // The label of a face setting: the fallback for "", "Serif", "Rounded", "System Monospace"
    // for the tokens, else the installed family's name or the stored name itself.
    static QString fontDisplayName(const QString &name, const QString &fallback);
    static QString codeFontLabel(const QString &name);
    static QString commentFontLabel(const QString &name);
    // The face and size a font dialog opened for the role starts at.
    static QFont presetFont(const QHEditorSettings &settings, FontRole role);
    // The one font dialog of the run; it stays open by itself and writes to the role that opened
    // it last, also once the settings window is closed.
    static QFontDialog *fontDialog();

    explicit QHEditorSettingsPane(const QHPreferencesContext &context, QWidget *parent = nullptr);

    void refresh();
    void openFontDialog(FontRole role);

    struct FontSection {
        QLabel *title = nullptr;
        QLabel *size = nullptr;
        QPushButton *select = nullptr;
        QPushButton *reset = nullptr;
        QComboBox *design = nullptr;
        QHSettingsForm::SliderRow *slider = nullptr;
        QLabel *sample = nullptr;
    };
    const FontSection &fontSection(FontRole role) const { return m_fonts[int(role)]; }

private:
    void buildFontSection(QVBoxLayout *form, FontRole role);
    void buildDisplaySections(QVBoxLayout *form);
    bool flag(const QString &key, bool fallback) const;
    void applyChosenFont(FontRole role, const QFont &font);

    QHPreferencesContext m_context;
    FontSection m_fonts[4];
    QHSettingsForm::SliderRow *m_lineSpacing = nullptr;
    QHSettingsForm::SliderRow *m_paragraphSpacing = nullptr;
    QCheckBox *m_showMarkdown = nullptr;
    QCheckBox *m_strikethrough = nullptr;
    QCheckBox *m_taskCounts = nullptr;
    QCheckBox *m_coloredHeadings = nullptr;
    QCheckBox *m_indentGuides = nullptr;
    QCheckBox *m_inlineImages = nullptr;
    QCheckBox *m_dragButtons = nullptr;
    QCheckBox *m_externalImages = nullptr;
    QCheckBox *m_search = nullptr;
    QCheckBox *m_commentsPrivate = nullptr;
    QCheckBox *m_linkPreviews = nullptr;
    QCheckBox *m_foldAnimation = nullptr;
    QHSettingsForm::Segments *m_width = nullptr;
    QLabel *m_widthCaption = nullptr;
    QCheckBox *m_preferZen = nullptr;
    QHSettingsForm::Segments *m_zenIntensity = nullptr;
    QCheckBox *m_zenToolbar = nullptr;
};
