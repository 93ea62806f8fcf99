#pragma once
// The popover list from which a fenced code block's language is picked: a fixed table of
// languages narrowed as the user types. A choice hands over the language's identifier; a typed
// text that matches no language hands over the text itself, so any language can still be written.
// Escape or a click elsewhere closes it with neither call. Main thread only.

#include "Quillhive/Widgets/QHPopover.h"

#include <QList>

#include <functional>

class QLineEdit;
class QListWidget;

class QHCodeBlockLanguagePicker : public QHPopover {
    Q_OBJECT

public:
    struct Language {
        QString name;
        QString identifier;
        friend bool operator==(const Language &, const Language &) = default;
    };
    using SelectHandler = std::function<void(const QString &identifier)>;
    using CancelHandler = std::function<void(const QString &query)>;

    QHCodeBlockLanguagePicker(
        SelectHandler onSelect, CancelHandler onCancel, const QString &initialQuery = {}, QWidget *parent = nullptr);
    ~QHCodeBlockLanguagePicker() override;

    static const QList<Language> &languages();
    // The languages a typed query selects, in table order: by name or identifier prefix, or by
    // one of the identifier's aliases.
    static QList<Language> matches(const QString &query);
    // The picker being shown, if any.
    static QHCodeBlockLanguagePicker *active();

    // Shows the picker beside the fence's rectangle and makes it the active one.
    void open(const QRect &fenceRect, QWidget *view);

    QLineEdit *searchField() const { return m_searchField; }
    QListWidget *list() const { return m_list; }
    const QList<Language> &filtered() const { return m_filtered; }
    void applyFilter(const QString &query);
    void commit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void moveSelection(int step);
    void finish();

    SelectHandler m_onSelect;
    CancelHandler m_onCancel;
    QList<Language> m_filtered;
    QLineEdit *m_searchField = nullptr;
    QListWidget *m_list = nullptr;
    QString m_pendingInitialQuery;
};
