#pragma once
// The small keyboard-driven chooser the properties block shows in a popover: a filter field, a
// painted list of choices, an optional line taking the typed text, an optional line clearing the
// value, a message when nothing is listed and an optional footer button. It knows nothing of
// properties: it reports choices through callbacks and never closes itself. Main thread only.

#include "Quillhive/PropertiesBlock/QHPropertiesBlockStyle.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The rows, drawn by the view itself, reporting hover and clicks by row index.
class QHPickerListView : public QWidget {
public:
    struct Row {
        QString title;
        std::optional<QString> symbol;
        bool asChip = false;
        bool isChecked = false;
        bool isMuted = false;
        std::optional<QString> detail;
    };

    explicit QHPickerListView(QWidget *parent = nullptr);

    QList<Row> rows;
    std::optional<int> highlighted;
    qreal rowHeight = 28;
    QHPropertiesBlockStyle style;
    std::function<void(int)> onHover;
    std::function<void(int)> onClick;

    // The row under a point, none at or past the last row.
    std::optional<int> rowAt(const QPointF &point) const;
    // The label a screen reader reads for a row.
    QString accessibleLabel(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

class QHPropertyPickerController : public QWidget {
public:
    struct Item {
        QString id;
        QString title;
        std::optional<QString> symbol;
        bool asChip = false;
        bool isChecked = false;
        bool isMuted = false;
        std::optional<QString> detail;
    };

    QHPropertyPickerController(QList<Item> items, bool allowsMultiple, QString placeholder, QString emptyMessage,
        std::optional<QString> footerTitle, QHPropertiesBlockStyle style, QWidget *parent = nullptr);

    std::function<void(const Item &)> onPick;
    std::function<void()> onFooter;
    std::function<void()> onCancel;
    std::function<QString(const QString &)> freeTextLabel;
    std::function<void(const QString &)> onFreeText;
    std::optional<QString> clearTitle;
    std::function<void()> onClear;

    // Builds the views and lists the entries; showing the picker does it when it has not run.
    void load();
    const QList<Item> &items() const { return m_items; }
    bool hasDetails() const;
    // The size the picker wants in its popover.
    QSize preferredContentSize() const { return m_preferred; }
    int highlighted() const { return m_highlighted; }
    QStringList entryTitles() const;
    QLineEdit *searchField() const { return m_searchField; }
    QHPickerListView *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QPushButton *footer() const { return m_footer; }
    // Takes the entry at the index, as a click or Return does.
    void take(int index);

    QSize sizeHint() const override { return m_preferred; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct FreeText {
        QString text;
    };
    struct Clear { };
    using Entry = std::variant<int, FreeText, Clear>;

    void reload();
    void layOut();
    void moveHighlight(int target);
    void scrollToHighlight();

    QList<Item> m_items;
    bool m_allowsMultiple;
    QString m_placeholder;
    QString m_emptyMessage;
    std::optional<QString> m_footerTitle;
    QHPropertiesBlockStyle m_style;
    QLineEdit *m_searchField = nullptr;
    QHPickerListView *m_list = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QPushButton *m_footer = nullptr;
    QList<Entry> m_entries;
    int m_highlighted = 0;
    QSize m_preferred;
    bool m_loaded = false;
};
