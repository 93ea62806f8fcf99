#pragma once
// The dialog that customises the main toolbar: the items in order, with buttons that add an
// allowed item, remove the chosen one and move it up or down. Main thread only.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QListWidget;

class QHToolbarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    QHToolbarCustomizeDialog(const QStringList &items, const QStringList &allowed, QWidget *parent = nullptr);

    QStringList items() const;
    void addItem(const QString &identifier);
    void removeCurrent();
    void moveCurrent(int delta);
    QListWidget *list() const { return m_list; }

private:
    QListWidget *m_list = nullptr;
    QComboBox *m_allowed = nullptr;
};
