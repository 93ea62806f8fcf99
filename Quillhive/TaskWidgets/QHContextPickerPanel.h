#pragma once
// A small floating panel that sets the contexts of one task: it lists every context the index
// knows with the number of tasks that carry it, narrows the list by typing, ticks and unticks
// with Space or a click, and makes a new context through a prompt that asks first when the new
// name is one edit away from a known one. Return or a click elsewhere hands the ticked contexts
// to its delegate; Escape cancels. Like the project picker it never takes the focus: its opener
// forwards key presses to handleKey.

#include "Quillhive/TaskWidgets/QHPickerPanel.h"

#include <QMap>
#include <QString>
#include <QStringList>

class QKeyEvent;

class QHContextPickerDelegate {
public:
    virtual ~QHContextPickerDelegate() = default;
    // The ticked contexts, normalised, as the panel closes.
    virtual void contextPickerDidChoose(const QStringList &contexts) = 0;
    virtual void contextPickerDidCancel() = 0;
};

class QHContextPickerPanel : public QHPickerPanel {
    Q_OBJECT

public:
    struct Context {
        QString name;
        qint64 count = 0;
        friend bool operator==(const Context &, const Context &) = default;
    };
    // One row: a known context, or (name empty, the first row) the one that makes a new context.
    struct Item {
        bool newContext = false;
        Context context;
    };

    QHContextPickerPanel();

    QHContextPickerDelegate *pickerDelegate = nullptr;

    // Below the anchor (global coordinates), tied to the parent's window, with the contexts the
    // task carries ticked. The counts are read off the main thread and fill the list when they come.
    void show(const QRect &anchor, QWidget *parent, const QStringList &contexts);
    bool handleKey(QKeyEvent *event);
    // Closes and hands the ticked contexts over.
    void dismiss();
    // Closes and tells the delegate that nothing was chosen.
    void cancel();
    // Closes without telling the delegate.
    void closeSilently();

    bool didClose() const { return m_didClose; }
    const QStringList &selected() const { return m_selected; }
    const QList<Context> &allContexts() const { return m_allContexts; }
    const QList<Item> &filteredItems() const { return m_filteredItems; }
    QString filterText() const { return m_filterText; }
    QStringList rowTitles() const;
    QStringList rowChecks() const;
    bool hasLoaded() const { return m_loaded; }

protected:
    // Waits while the panel's own prompt runs.
    void closeFromOutside() override;

private:
    void takeCounts(const QMap<QString, qint64> &counts);
    void reloadItems();
    void fillRow(int row);
    void activateRow(int row);
    void toggleContext(const QString &name);
    void addContext(const QString &name);
    void promptForNewContext(const QString &initial);
    void confirmNewContext(const QString &name);
    // The steps every closing shares; false when the panel had closed already.
    bool closeOnce();

    QList<Context> m_allContexts;
    QStringList m_selected;
    bool m_handlingSelection = false;
    bool m_didClose = true;
    QList<Item> m_filteredItems;
    QString m_filterText;
    bool m_loaded = false;
    quint64 m_generation = 0;
};
