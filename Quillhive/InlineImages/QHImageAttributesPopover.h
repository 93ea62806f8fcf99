#pragma once
// The small form next to a picture or attachment link of the editor in which one reference is
// edited: its caption or alt text, its size in the editor, whether the editor shows it, the name
// of its attachment file and, in an outline, how the outline shows it. It hands the edited values
// back and changes nothing itself: renaming the file and rewriting the Markdown are the caller's.

#include "QHCore/Bike/QHBikeAttachmentMode.h"
#include "QHCore/Rendering/QHInlineImage.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

class QHImageAttributesForm : public QWidget {
    Q_OBJECT
public:
    struct Result {
        QString alt;
        std::optional<qreal> width;
        std::optional<qreal> height;
        QString filenameStem;
        bool showInEditor = true;
        std::optional<QHBikeAttachmentMode> bikeMode;
        friend bool operator==(const Result &, const Result &) = default;
    };
    using Apply = std::function<void(const Result &)>;

    QHImageAttributesForm(const QHInlineImage &original, bool isStandalone, bool canRename,
        std::optional<QHBikeAttachmentMode> bikeMode, Apply apply, QWidget *parent = nullptr);

    // Spaces and tabs become underscores, the characters that break names or references go, runs
    // of underscores shrink to one.
    static QString sanitizedFileStem(const QString &text);
    // A whole number from 1 to 99999, signs allowed; none for anything else or nothing.
    static std::optional<qreal> parsedDimension(const QString &text);
    // The last path component without its extension.
    static QString fileStem(const QString &reference);

    Result result() const;
    void applyTapped();

    QLineEdit *altField() const { return m_altField; }
    QLineEdit *widthField() const { return m_widthField; }
    QLineEdit *heightField() const { return m_heightField; }
    // None for a web reference.
    QLineEdit *filenameField() const { return m_filenameField; }
    QCheckBox *showButton() const { return m_showButton; }
    // None outside outlines.
    QButtonGroup *modeControl() const { return m_modeControl; }
    // The field that takes the focus when the form appears.
    QLineEdit *initialFocus() const;

signals:
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showToggled();
    void filenameEdited(const QString &text);
    static void digitsOnly(QLineEdit *field, const QString &text);

    QHInlineImage m_original;
    bool m_isStandalone;
    bool m_canRename;
    Apply m_apply;
    std::optional<QHBikeAttachmentMode> m_bikeMode;
    QLineEdit *m_altField = nullptr;
    QLineEdit *m_widthField = nullptr;
    QLineEdit *m_heightField = nullptr;
    QLineEdit *m_filenameField = nullptr;
    QCheckBox *m_showButton = nullptr;
    QButtonGroup *m_modeControl = nullptr;
};

class QHImageAttributesPopover : public QHPopover {
    Q_OBJECT
public:
    // The handler runs with the result when the user applies; the popover then closes.
    QHImageAttributesPopover(const QHInlineImage &original, bool isStandalone, bool canRename,
        std::optional<QHBikeAttachmentMode> bikeMode, QHImageAttributesForm::Apply handler, QWidget *parent = nullptr);
    QHImageAttributesForm *form() const { return m_form; }

private:
    QHImageAttributesForm *m_form = nullptr;
};
