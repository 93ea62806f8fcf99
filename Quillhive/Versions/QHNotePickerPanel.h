#pragma once
// The sheet in which the user picks another note to compare with: a search field over note titles
// and a list of at most 50 matching notes, each with its modification date, then Compare or
// Cancel. The note being compared is never listed, nor is a note without a file. The callback
// runs at most once, after the sheet has closed. Main thread only.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

class QHNotePickerPanel : public QDialog {
    Q_OBJECT

public:
    struct Result {
        QUuid id;
        QString title;
        QDateTime modified;
        QString fileURL;
    };
    using Selection = std::function<void(const QString &fileURL, const QString &title)>;

    static constexpr int resultLimit = 50;

    QHNotePickerPanel(const std::optional<QUuid> &excludedNoteID, Selection onSelect, QWidget *parent = nullptr);

    // Lists the notes for the text from the active collection's index (none when it cannot be
    // read) and selects the first.
    void updateResults(const QString &query);
    // Compare: hands the selected note to the callback once the sheet has closed; beeps and
    // stays open without a selection.
    void confirmSelection();
    void cancelClicked();

    const QList<Result> &results() const { return m_results; }
    QLineEdit *searchField() const { return m_searchField; }
    QTreeWidget *tableView() const { return m_tableView; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // The beep of a Compare without a selection; tests count it.
    static std::function<void()> &beep();

protected:
    void reject() override;
    // Up and Down in the search field move the selection in the list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();

    QLineEdit *m_searchField = nullptr;
    QTreeWidget *m_tableView = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QList<Result> m_results;
    std::optional<QUuid> m_excludedNoteID;
    Selection m_onSelect;
};
