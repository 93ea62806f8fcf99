#pragma once
// The inspector's Words tab: for the editor's note the words, characters, characters without
// spaces, paragraphs, sentences, lines and reading time of the whole note (rows hidden by folds
// and hoisting included), the words and characters of the text as the editor displays it and of
// the selection, and the note's created and last-saved dates. Counting runs on the thread pool;
// each refresh and each selection count carries a generation and only the newest writes its
// results. Edits refresh the tab once, 0.5 s after the last of them. Main thread only.

#include "QHCore/DocumentModel/QHParagraphList.h"
#include "Quillhive/InspectorTabs/QHTextCounts.h"
#include "Quillhive/Inspector/QHInspectorTab.h"

#include <QMetaObject>

#include <functional>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// One statistic: its title at the left and its value at the right, "—" while there is none.
class QHStatRow : public QWidget {
    Q_OBJECT
public:
    explicit QHStatRow(const QString &label, QWidget *parent = nullptr);

    QLabel *labelField() const { return m_label; }
    QLabel *valueField() const { return m_value; }
    QString value() const;
    void setValue(const QString &value);

private:
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
};

class QHWordsViewController : public QHInspectorTabController {
    Q_OBJECT

public:
    static constexpr int refreshDelayMilliseconds = 500;
    static inline const QString placeholder = QStringLiteral("\u2014");
    // Counts a text; runs on a pool thread.
    using Counter = std::function<QHTextCounts(const QString &)>;

    explicit QHWordsViewController(QWidget *parent = nullptr);
    ~QHWordsViewController() override;

    // Makes the inspector offer this tab.
    static void registerWithInspector();

    // The whole-note paragraphs: rows outside code blocks and tables.
    static qsizetype paragraphCount(const QHParagraphList &rows);

    void startObserving() override;
    void stopObserving() override;
    void refresh() override;
    // Refreshes once, refreshDelayMilliseconds after the last call.
    void scheduleRefresh();
    void updateSelection();
    void updateDates();
    void showPlaceholders();

    // Tests count with a counter of their own.
    void setCounter(Counter counter) { m_counter = std::move(counter); }

    QHStatRow *entireWordsRow, *entireCharsRow, *entireNoSpaceRow, *entireParagraphsRow, *entireSentencesRow,
        *entireLinesRow, *entireReadingTimeRow;
    QHStatRow *displayedWordsRow, *displayedCharsRow;
    QHStatRow *selectionWordsRow, *selectionCharsRow;
    QHStatRow *createdRow, *lastSavedRow;
    // In the order of the tab.
    QList<QHStatRow *> allRows() const;
    QWidget *selectionSection() const { return m_selectionSection; }
    QTimer *textChangeTimer() const { return m_textChangeTimer; }
    // Refreshes and selection counts whose results are still to come.
    int countsRunning() const { return m_countsRunning; }

private:
    QWidget *makeSection(QLabel *header, const QList<QHStatRow *> &rows);
    QLabel *makeHeader(const QString &title);
    void applyTheme();

    QScrollArea *m_scrollView = nullptr;
    QList<QLabel *> m_headers;
    QWidget *m_selectionSection = nullptr;
    QTimer *m_textChangeTimer = nullptr;
    Counter m_counter = &QHTextCounts::of;
    quint64 m_refreshGeneration = 0;
    quint64 m_selectionGeneration = 0;
    int m_countsRunning = 0;
    QMetaObject::Connection m_textObserver;
    QMetaObject::Connection m_shownRowsObserver;
    QMetaObject::Connection m_selectionObserver;
};
