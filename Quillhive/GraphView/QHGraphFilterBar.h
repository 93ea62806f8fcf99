#pragma once
// The bar across the top of the collection graph: a search field, the "Orphans" switch, the tag
// menu and "Reset". It keeps no filter of its own and tells its delegate of every change; typing
// reaches the delegate once, a quarter of a second after the last key. Main thread only.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QHGraphFilterBar;

class QHGraphFilterBarDelegate {
public:
    virtual ~QHGraphFilterBarDelegate() = default;
    virtual void graphFilterBarDidChangeSearch(QHGraphFilterBar *bar, const QString &text) = 0;
    virtual void graphFilterBarDidToggleOrphans(QHGraphFilterBar *bar, bool show) = 0;
    // None for "All Tags".
    virtual void graphFilterBarDidSelectTag(QHGraphFilterBar *bar, const std::optional<QString> &tag) = 0;
    virtual void graphFilterBarDidReset(QHGraphFilterBar *bar) = 0;
};

class QHGraphFilterBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 36;
    static constexpr int searchDelayMS = 250;
    // Calls fire once after the delay and returns what cancels it; tests turn a clock of their own.
    using OneShot = std::function<std::function<void()>(int delayMS, std::function<void()> fire)>;

    explicit QHGraphFilterBar(QWidget *parent = nullptr);
    ~QHGraphFilterBar() override;

    // Held weakly: the delegate must outlive the bar or clear itself.
    void setDelegate(QHGraphFilterBarDelegate *delegate) { m_delegate = delegate; }
    void setOneShot(OneShot oneShot) { m_oneShot = std::move(oneShot); }

    // "All Tags", a separator, then the tags in code-point order of their NFC forms; the tag chosen
    // before stays chosen while it is among them, else "All Tags" is, without telling the delegate.
    void setTags(const QStringList &tags);
    // The tag menu's entries after "All Tags" and the separator.
    QStringList tagTitles() const;

    QLineEdit *searchField() const { return m_searchField; }
    QCheckBox *orphanToggle() const { return m_orphanToggle; }
    QComboBox *tagPopup() const { return m_tagPopup; }
    QPushButton *resetButton() const { return m_resetButton; }
    bool hasPendingSearch() const { return bool(m_cancelSearch); }

    void themeChanged();

private:
    void searchTextChanged(const QString &text);
    void cancelPendingSearch();
    void tagPopupChanged(int index);
    void resetTapped();

    QHGraphFilterBarDelegate *m_delegate = nullptr;
    QLineEdit *m_searchField;
    QCheckBox *m_orphanToggle;
    QComboBox *m_tagPopup;
    QPushButton *m_resetButton;
    OneShot m_oneShot;
    std::function<void()> m_cancelSearch;
};
