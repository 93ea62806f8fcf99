#pragma once
// The views of the Property Manager's tidy-up mode: the "Tidy up" row under the property list
// with the number of findings, the pane of finding cards that takes the middle column's place,
// and one card (the finding's name, what it reports, and the buttons that mend it). The views only
// show and report; the manager hands them everything and carries out the actions.

#include "QHCore/Properties/QHPropertyTidyUp.h"

#include <QFrame>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class QHTidyUpRowView : public QWidget {
public:
    explicit QHTidyUpRowView(std::function<void()> onClick, QWidget *parent = nullptr);

    // None before the notes are fetched.
    std::optional<int> count;
    bool isSelected = false;

    void updateLabels();
    void updateColors();

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *countLabel() const { return m_countLabel; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::function<void()> m_onClick;
    QLabel *m_icon;
    QLabel *m_titleLabel;
    QLabel *m_countLabel;
};

class QHTidyUpCardView : public QFrame {
public:
    QHTidyUpCardView(const QString &title, const QString &detail, const QList<QPushButton *> &buttons,
        QWidget *parent = nullptr);

    std::function<void()> onClick;
    bool isSelected = false;
    void updateColors();

    QLabel *label() const { return m_label; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
};

class QHPropertyTidyUpView : public QWidget {
public:
    using Finding = QHPropertyTidyUp::Finding;

    struct Action {
        enum class Case { merge, addToList, addAsOptions, showNotes, editRules, remove, keep };
        Case kind = Case::keep;
        // For a merge: the property proposed as target; none lets the merge ask.
        std::optional<QString> target;
        friend bool operator==(const Action &, const Action &) = default;
    };
    struct Button {
        QString title;
        Action action;
        friend bool operator==(const Button &, const Button &) = default;
    };

    explicit QHPropertyTidyUpView(QWidget *parent = nullptr);

    std::function<void(const Finding &)> onSelect;
    std::function<void(const Finding &, const Action &, QWidget *)> onAction;
    std::optional<QString> selectedID;

    // Rebuilds the cards unless the arguments are those of the last call; the selection follows.
    void show(const QList<Finding> &findings, const std::optional<QString> &selectedID, bool fetched, bool canChange);
    void updateSelection();
    // A card button's click: the finding is selected, then its action is asked for.
    void buttonClicked(int tag, QWidget *sender);

    // What a card says after the name, and its buttons in order.
    static QString detailText(const Finding &finding);
    static QList<Button> buttons(const Finding &finding);
    static QString sectionTitle(const Finding &finding);

    const QHash<QString, QHTidyUpCardView *> &cards() const { return m_cards; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QScrollArea *scrollArea() const { return m_scroll; }
    int rebuilds() const { return m_rebuilds; }

private:
    struct Shown {
        QList<Finding> findings;
        bool fetched = false;
        bool canChange = false;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    QHTidyUpCardView *makeCard(const Finding &finding, bool canChange);

    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_stack;
    QLabel *m_emptyLabel;
    QHash<QString, QHTidyUpCardView *> m_cards;
    QList<std::pair<Finding, Action>> m_buttonActions;
    std::optional<Shown> m_shown;
    int m_rebuilds = 0;
};
