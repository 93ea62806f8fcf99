#pragma once
// What the text view asks of the popover that inserts or edits a Markdown link: show the fields
// with their first values beside a rectangle of the view, and call back once the user saves or
// removes. The popover is transient: closing it otherwise calls neither handler.

#include <QRectF>
#include <QString>

#include <functional>

class QWidget;

struct QHLinkEditorRequest {
    QString initialTitle;
    QString initialURL;
    bool isEditingExisting = false;
    // Each handler closes the popover before it changes the text.
    std::function<void(const QString &title, const QString &url)> onSave;
    std::function<void()> onRemove;
};

class QHLinkEditorPresenter {
public:
    virtual ~QHLinkEditorPresenter() = default;
    // anchor is in view's coordinates; the popover opens below it.
    virtual void present(QWidget *view, const QRectF &anchor, const QHLinkEditorRequest &request) = 0;
};
