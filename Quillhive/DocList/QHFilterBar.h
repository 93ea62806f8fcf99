#pragma once
// The one-line filter field above the note list and in the gallery's strip: a filter icon, the
// text field and two buttons that only the gallery shows (plain or regular-expression matching,
// and the saved-searches library). The bar filters nothing itself; it reports what the user does
// through its callbacks and the host decides what the text means.

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// A text field that selects its whole text whenever it gains the keyboard focus.
class QHAutoSelectTextField : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override;
};

class QHFilterBar : public QWidget {
    Q_OBJECT

public:
    enum class Mode { substring, regex };

    explicit QHFilterBar(QWidget *parent = nullptr);
    ~QHFilterBar() override;

    QHAutoSelectTextField *textField() const { return m_textField; }
    QToolButton *regexToggleButton() const { return m_regexToggle; }
    QToolButton *libraryButton() const { return m_libraryButton; }

    // Every edit by the user (never a text set in code).
    std::function<void(const QString &)> onTextChange;
    // Return, and the empty text when leaving the regular-expression mode clears the field.
    std::function<void(const QString &)> onCommit;
    std::function<void(Mode)> onModeChange;
    // Runs on a later turn of the event loop after a click, while the bar still exists.
    std::function<void()> onLibraryButton;

    bool supportsRegex() const { return m_supportsRegex; }
    void setSupportsRegex(bool supports);
    Mode mode() const { return m_mode; }
    // Nothing for the current mode; otherwise the toggle, placeholder and tint follow, then
    // onModeChange.
    void setMode(Mode mode);
    QString substringPlaceholder() const { return m_substringPlaceholder; }
    void setSubstringPlaceholder(const QString &text);
    QString regexPlaceholder() const { return m_regexPlaceholder; }
    void setRegexPlaceholder(const QString &text) { m_regexPlaceholder = text; }
    bool hasInvalidRegex() const { return m_hasInvalidRegex; }
    // A red border around the field while the host finds the pattern invalid.
    void setHasInvalidRegex(bool invalid);

    // Puts the text into the field, focuses it and selects it all; calls no callback.
    void setTextAndFocus(const QString &text);

private:
    void regexToggleClicked();
    void libraryButtonClicked();
    void applyModeLook();

    QLabel *m_iconView = nullptr;
    QHAutoSelectTextField *m_textField = nullptr;
    QToolButton *m_regexToggle = nullptr;
    QToolButton *m_libraryButton = nullptr;
    bool m_supportsRegex = false;
    Mode m_mode = Mode::substring;
    QString m_substringPlaceholder = QStringLiteral("Filter");
    QString m_regexPlaceholder = QStringLiteral("Enter a regular expression");
    bool m_hasInvalidRegex = false;
};
