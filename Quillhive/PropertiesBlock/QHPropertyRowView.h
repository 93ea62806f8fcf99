#pragma once
// One property of a note in the properties block: its icon and name, its value in the editor its
// type asks for, the broken rule after the value, and remove and open buttons on hover. The row
// never writes the note: every change leaves through onCommit. Main thread only.

#include "QHCore/PropertyStores/QHPropertiesBlockModel.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockStyle.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QToolButton;
class QHPropertyChipsView;
class QHPropertyInlineField;
class QHPropertyStarsView;
class QHPropertyTextView;

class QHPropertyRowView : public QWidget {
public:
    QHPropertyRowView(const QHPropertiesBlockModel::Row &row, const QString &value, bool locked,
        const QHPropertiesBlockStyle &style, QWidget *parent = nullptr);

    void update(const QString &value, bool locked, const QHPropertiesBlockStyle &style);
    void setIssue(const std::optional<QString> &issue);
    bool canEdit() const;
    bool hasOpenButton() const;
    qreal valueWidth(qreal rowWidth) const;
    // The row's height at a width, chips wrapping included.
    qreal heightForRowWidth(qreal width) const;
    void setHovered(bool hovered);
    // Places the icon, name, value, issue and buttons for the row's width and name column.
    void layOut();

    // Editing: what a click on the row does, the buttons and the rating rule.
    void activate();
    void removeClicked();
    void openClicked();
    void checkboxClicked();
    void rate(int n);
    void showPicker();
    void showCalendar();
    void beginTyping();
    void endTyping();
    // Ends typing as Return does, without the callbacks that follow.
    void resignField();

    // The address the open button opens for a value; none unless it is an http, https, mailto or
    // tel address.
    static std::optional<QUrl> openURL(QHPropertyType type, const QString &value);
    // Stand-ins for tests: where addresses are opened and how a refusal sounds.
    static std::function<void(const QUrl &)> &opener();
    static std::function<void()> &beep();

    const QString key;
    const QString signature;
    const QHPropertiesBlockModel::Row row;
    QString value;
    bool locked = false;
    QHPropertiesBlockStyle style;
    qreal nameColumn = 160;
    bool isHovered = false;
    bool isTyping = false;
    QString valueAtTypingStart;
    std::optional<QString> issue;

    std::function<void(const QString &)> onCommit;
    std::function<void()> onRemove;
    std::function<void()> onFinishTyping;
    std::function<void(bool)> onTab;
    std::function<void(QWidget *, QWidget *, const QRect &)> onPresent;
    std::function<void()> onClosePopover;
    std::function<void()> onOpenManager;
    std::function<void()> onEditorClosed;
    // Whether the option picker offers the Property Manager.
    std::function<bool()> offersPropertyManager;

    QLabel *icon = nullptr;
    QLabel *nameLabel = nullptr;
    QWidget *warningDot = nullptr;
    QLabel *issueLabel = nullptr;
    QToolButton *removeButton = nullptr;
    QToolButton *openButton = nullptr;
    QHPropertyInlineField *field = nullptr;
    QLabel *fieldLabel = nullptr;
    QHPropertyChipsView *chips = nullptr;
    QCheckBox *checkbox = nullptr;
    QHPropertyStarsView *stars = nullptr;
    QHPropertyTextView *textValue = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::optional<QHPropertyDefinition> definition() const { return row.definition(); }
    bool isReadOnly() const { return !definition().has_value(); }
    void refreshFieldLabel(const QString &text);
    void applyButtons();
    void checkTyping();
    bool fieldCommand(int command);
    void presentPicker(const QStringList &options);
};
