#pragma once
// The small views that show and edit a property row's value: the frameless inline field, a
// one-line text, chips for chosen options and five stars. They draw, measure and report; the row
// decides what a report means. Main thread only.

#include "QHCore/Properties/QHPropertyType.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockStyle.h"

#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// The field a text, number, link, e-mail or phone value is typed into.
class QHPropertyInlineField : public QLineEdit {
public:
    enum class Command { newline, tab, backtab, cancel };

    explicit QHPropertyInlineField(QWidget *parent = nullptr);

    // Shows the value (a number the locale's way), its colour, placeholder and tool tip.
    void configure(const QString &value, QHPropertyType type, bool editable, const QHPropertiesBlockStyle &style);
    // A faint background while typing; a number's text becomes its stored form.
    void setEditingAppearance(bool on);
    bool hasEditingAppearance() const { return m_editing; }
    QHPropertyType type() const { return m_type; }

    std::function<void()> onBeginEditing;
    std::function<void()> onEndEditing;
    // Return, Tab, Shift-Tab and Escape; answers whether it handled the key.
    std::function<bool(Command)> onCommand;
    std::function<void()> onTextChanged;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor(const QColor &color);

    QHPropertiesBlockStyle m_style;
    QHPropertyType m_type = QHPropertyType::text;
    bool m_editing = false;
};

// A value shown as one line: a date, a derived value, a read-only row. A shorter text takes its
// place when the full one does not fit.
class QHPropertyTextView : public QWidget {
public:
    explicit QHPropertyTextView(QWidget *parent = nullptr);

    std::function<void()> onClick;
    bool clickable = false;
    QString fullText;
    std::optional<QString> shortText;
    QString text;
    QColor color;

    // The text drawn at the view's width.
    QString shownText() const;
    // Where a popover points: the drawn text's extent, at least one pixel wide.
    QRect anchorRect() const;
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// The chosen options as painted chips that wrap onto further lines; off-list values are dashed
// and dimmed.
class QHPropertyChipsView : public QWidget {
public:
    static constexpr qreal chipPadX = 7;
    static constexpr qreal chipGap = 4;

    explicit QHPropertyChipsView(QWidget *parent = nullptr);

    std::function<void()> onClick;
    QStringList values;
    QSet<QString> offList;
    bool enabled = true;
    QHPropertiesBlockStyle style;

    QList<QRectF> chipRects(qreal width) const;
    qreal heightForWidthF(qreal width) const;
    QRectF anchorRect() const;
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// Five stars; a click reports the star's number.
class QHPropertyStarsView : public QWidget {
public:
    explicit QHPropertyStarsView(QWidget *parent = nullptr);

    void configure(int rating, bool enabled, const QHPropertiesBlockStyle &style);
    int rating() const { return m_rating; }
    bool isEnabledForRating() const { return m_enabled; }
    // The accessibility actions; they answer whether they reported a rating.
    bool increment();
    bool decrement();

    std::function<void(int)> onRate;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_rating = 0;
    bool m_enabled = true;
    QHPropertiesBlockStyle m_style;
};
