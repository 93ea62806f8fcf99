#pragma once
// The content of the popover that creates a property: its name, the names it collides with or
// looks like (up to three, among the defined properties and the keys notes use), its type and
// description, and "Create". It knows nothing of the schema: it reports through its closures.

#include "QHCore/Properties/QHPropertyNames.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class QHPropertyCreateVC : public QWidget {
    Q_OBJECT
public:
    using Detail = std::function<QString(const QHPropertyDefinition &)>;
    using OnShow = std::function<void(const QHPropertyDefinition &)>;
    using OnComplete = std::function<void(const QString &, QHPropertyType, const std::optional<QString> &)>;

    // The types offered, in the menu's order.
    static const QList<QHPropertyType> &offeredTypes();
    // The text of one match row for the typed name.
    static QString matchText(const QHPropertyNames::Match &match, const QString &typed, const Detail &detail);

    QHPropertyCreateVC(QList<QHPropertyDefinition> definitions, QMap<QString, int> leftovers,
        const std::optional<QString> &initialName, Detail detail, OnShow onShow, OnComplete onComplete,
        QWidget *parent = nullptr);

    void focusName();
    void refreshMatches();
    void createClicked();

    QLineEdit *nameField() const { return m_nameField; }
    QComboBox *typePopup() const { return m_typePopup; }
    QPlainTextEdit *descriptionField() const { return m_descriptionField; }
    QPushButton *createButton() const { return m_createButton; }
    // The rows shown: each its text and its button's title (empty without one).
    QList<std::pair<QString, QString>> matchRows() const;
    // Presses the button of a row; nothing for a row without one.
    void pressMatchButton(int row);

private:
    QList<QHPropertyDefinition> m_definitions;
    QMap<QString, int> m_leftovers;
    Detail m_detail;
    OnShow m_onShow;
    OnComplete m_onComplete;
    QLineEdit *m_nameField;
    QWidget *m_matchList;
    QVBoxLayout *m_matchLayout;
    QComboBox *m_typePopup;
    QPlainTextEdit *m_descriptionField;
    QPushButton *m_createButton;
    QList<std::pair<QLabel *, QPushButton *>> m_rows;
};
