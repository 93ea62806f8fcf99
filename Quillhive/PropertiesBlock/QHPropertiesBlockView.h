#pragma once
// A note's typed properties above its text: a header that folds the block, one row per property
// and an "Add property" row. The block never reads or writes a note: every change goes out to its
// delegate, which writes the note and hands the block the content again. Main thread only.

#include "QHCore/PropertyStores/QHPropertiesBlockModel.h"
#include "Quillhive/Editor/QHPropertiesBlock.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockStyle.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QMap>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>
class QHPropertyRowView;

// The fold chevron and the title; only the chevron and title take clicks.
class QHPropertiesHeaderView : public QWidget {
public:
    explicit QHPropertiesHeaderView(QWidget *parent = nullptr);
    void update(qsizetype count, bool collapsed, const QHPropertiesBlockStyle &style);
    QString title() const { return m_title; }
    QString chevron() const { return m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"); }
    // The area that reacts to the mouse: the chevron and the title.
    QRectF hoverArea() const;

    std::function<void()> onToggle;
    bool isHovered = false;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qreal labelRight() const;

    QString m_title = QStringLiteral("Properties");
    bool m_collapsed = false;
    QHPropertiesBlockStyle m_style;
};

class QHPropertiesAddRowView : public QWidget {
public:
    explicit QHPropertiesAddRowView(QWidget *parent = nullptr);
    void update(const QHPropertiesBlockStyle &style);

    std::function<void()> onClick;
    bool isHovered = false;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QHPropertiesBlockStyle m_style;
};

class QHPropertiesBlockView : public QHPropertiesBlock {
public:
    explicit QHPropertiesBlockView(QWidget *parent = nullptr);
    ~QHPropertiesBlockView() override;

    // The editor's services: this block, and the rows a content has under the collection's schema.
    static Services services();

    void update(const QHPropertiesBlockContent &content, bool collapsed) override;
    // Shows a model as it is; update() builds one from the collection's schema.
    void update(const QHPropertiesBlockModel &model, bool collapsed, const QUuid &noteID = {});
    bool hasRows() const override;
    bool isCollapsed() const override { return m_collapsed; }
    void toggleCollapsed() override;
    void showAddList() override;
    bool hasOpenPicker() const override;
    void closePicker() override;
    void rebuild() override;
    QUuid shownNoteID() const override { return m_noteID; }

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    qreal heightForWidthF(qreal width) const;

    // The column names take: at least 140, no wider than the names need, and no wider than 34%
    // of the content width up to 240 (but 140 when that is smaller).
    static qreal nameColumnWidth(qreal fontSize, qreal widestName, qreal contentWidth);

    const QHPropertiesBlockModel &model() const { return m_model; }
    const std::optional<QHPropertiesBlockModel> &pendingModel() const { return m_pendingModel; }
    const QList<QHPropertyRowView *> &rowViews() const { return m_rowViews; }
    QHPropertyRowView *rowView(const QString &key) const;
    QHPropertiesHeaderView *header() const { return m_header; }
    QHPropertiesAddRowView *addRow() const { return m_addRow; }
    QHPopover *popover() const { return m_popover; }
    // Row views made since the block was created; reused rows are not counted.
    int rowViewsMade() const { return m_rowViewsMade; }
    // Whether the pickers offer the Property Manager; the editor answers once one is registered.
    std::function<bool()> offersPropertyManager;

    // Shows a controller in the block's one popover, tied to a row's key when there is one.
    void present(QWidget *controller, QWidget *anchor, const QRect &rect, const std::optional<QString> &key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Takes the model by value: it may be the parked one, which applying clears.
    void apply(QHPropertiesBlockModel model, bool collapsed);
    void wire(QHPropertyRowView *row);
    void layOut();
    void layoutNameColumn(qreal contentWidth) const;
    void closePopover();
    void popoverClosed(QHPopover *popover);
    void pickAddable(const QString &id);
    void focusRow(const QString &key);
    void tabFrom(const QString &key, bool backwards);
    bool anyRowTyping() const;
    void endTypingInRows();
    // Whether a change from a row belongs to the note now shown; when it does not, the change is
    // dropped and the content that arrived meanwhile is shown.
    bool changeIsForShownNote();

    QHPropertiesBlockModel m_model;
    bool m_collapsed = false;
    QHPropertiesBlockStyle m_style;
    QHPropertiesHeaderView *m_header = nullptr;
    QList<QHPropertyRowView *> m_rowViews;
    QHPropertiesAddRowView *m_addRow = nullptr;
    QPointer<QHPopover> m_popover;
    QMap<QHPopover *, QString> m_popoverKeys;
    bool m_addListOpen = false;
    bool m_addListChoseSomething = false;
    std::optional<QHPropertiesBlockModel> m_pendingModel;
    // The note of the model shown, and that of the content that arrived last.
    QUuid m_noteID;
    QUuid m_latestNoteID;
    int m_rowViewsMade = 0;
    static constexpr qreal headerGap = 2;
    static constexpr qreal bottomPadding = 10;
    static constexpr int inactiveGraceMS = 150;
};
