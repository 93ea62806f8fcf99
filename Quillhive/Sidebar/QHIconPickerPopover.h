#pragma once
// The small popover in which the user gives a tag or a saved query a symbol and a tint: one
// palette category at a time as a grid, a pager through the categories, a row of tint swatches,
// "Reset to Default" and "Done". Every pick is reported at once; the caller stores it.
//
// The same type draws a stored icon (symbol name and tint key) everywhere in the application.

#include "QHCore/NoteFiles/QHIconPalette.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QHIconGridView;

// An icon as drawn: a template is a mask that the view tints with its own text colour.
struct QHIconImage {
    QPixmap pixmap;
    bool isTemplate = false;
};

using QHIconSelection = std::function<void(const std::optional<QString> &symbol, const std::optional<QString> &tint)>;

class QHIconPickerContentViewController : public QWidget {
    Q_OBJECT
public:
    // Opens on the first category holding the symbol, else on the first one.
    QHIconPickerContentViewController(const std::optional<QString> &currentSymbol,
        const std::optional<QString> &currentTint, QWidget *parent = nullptr);
    ~QHIconPickerContentViewController() override;

    QHIconSelection onSelection;
    std::function<void()> onDone;

    const std::optional<QString> &currentSymbol() const { return m_currentSymbol; }
    const std::optional<QString> &currentTint() const { return m_currentTint; }
    int currentPage() const { return m_currentPage; }
    const QList<QHIconPalette::IconCategory> &categories() const { return m_categories; }

    QHIconGridView *collectionView() const { return m_collectionView; }
    const QList<QToolButton *> &tintButtons() const { return m_tintButtons; }
    QLabel *pagerLabel() const { return m_pagerLabel; }
    QPushButton *resetButton() const { return m_resetButton; }
    QPushButton *doneButton() const { return m_doneButton; }

    // The page index is clamped to the categories; staying on the same page does nothing.
    void goToPage(int page);
    void prevPage() { goToPage(m_currentPage - 1); }
    void nextPage() { goToPage(m_currentPage + 1); }
    void tintTapped(int index);
    void resetTapped();
    void doneTapped();
    // How often the grid was filled anew, for the tests of paging.
    int gridReloadCount() const { return m_reloads; }

    static constexpr int columns = 7;
    static constexpr int cellSize = 36;
    static constexpr int interitem = 2;
    static constexpr int padding = 12;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void symbolSelected(int index);
    void syncSelection();
    void refreshTintSwatches();
    void reloadGrid();

    std::optional<QString> m_currentSymbol;
    std::optional<QString> m_currentTint;
    int m_currentPage = 0;
    QList<QHIconPalette::IconCategory> m_categories;
    QHIconGridView *m_collectionView = nullptr;
    QList<QToolButton *> m_tintButtons;
    QLabel *m_pagerLabel = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_doneButton = nullptr;
    bool m_keyMonitor = false;
    int m_reloads = 0;
};

class QHIconPickerPopover : public QHPopover {
    Q_OBJECT
public:
    // The icon's present symbol and tint key; none for none or the default tint.
    QHIconPickerPopover(const std::optional<QString> &currentSymbol, const std::optional<QString> &currentTint,
        QWidget *parent = nullptr);

    QHIconSelection onSelection;
    QHIconPickerContentViewController *contentVC() const { return m_contentVC; }

    // The colour of a tint key (exact, case-sensitive); none for no key, "default" and any key
    // that is not in the palette.
    static std::optional<QColor> tintColor(const std::optional<QString> &key);
    // The icon in a square of the given side (logical pixels) at the device pixel ratio: without a
    // tint, the template symbol at 0.58 of the side; with one, a badge of the tint at 40 % with
    // corners of 0.24 of the side and the symbol in the full tint in its middle. A symbol without
    // an icon gives the untinted question mark, whatever the tint.
    static QHIconImage iconImage(const QString &symbol, const std::optional<QColor> &tint, qreal size);
    static QHIconImage iconImage(
        const QString &symbol, const std::optional<QColor> &tint, qreal size, qreal devicePixelRatio);

private:
    QHIconPickerContentViewController *m_contentVC;
};

// The grid of one category's symbols, each in a 36-point cell with the chosen tint.
class QHIconGridView : public QWidget {
    Q_OBJECT
public:
    explicit QHIconGridView(QWidget *parent = nullptr);

    void setSymbols(const QStringList &symbols)
    {
        m_symbols = symbols;
        m_selected = -1;
        update();
    }
    const QStringList &symbols() const { return m_symbols; }
    void setTint(const std::optional<QColor> &tint)
    {
        m_tint = tint;
        update();
    }
    // -1 for none.
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QRect cellRect(int index) const;

signals:
    // A click chose another cell.
    void selected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QStringList m_symbols;
    std::optional<QColor> m_tint;
    int m_selected = -1;
};
