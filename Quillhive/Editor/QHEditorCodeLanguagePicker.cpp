// The text view's code-fence language picker, shown as the popover list of languages, and its
// link editor, the link popover.

#include "QHEditorViewController.h"

#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/EditorTextView/QHLinkEditorPresenter.h"
#include "Quillhive/Widgets/QHCodeBlockLanguagePicker.h"
#include "Quillhive/Widgets/QHLinkHelperPopover.h"

namespace {

class PopoverLanguagePicker : public QHCodeLanguagePicker {
public:
    QStringList matches(const QString &typed) const override
    {
        QStringList identifiers;
        for (const QHCodeBlockLanguagePicker::Language &language : QHCodeBlockLanguagePicker::matches(typed))
            identifiers.append(language.identifier);
        return identifiers;
    }
    bool isShowing() const override { return QHCodeBlockLanguagePicker::active() != nullptr; }
    void show(QWidget *view, const QRect &anchor, const QString &initialQuery,
        std::function<void(const QString &)> done) override
    {
        // Each request makes a new picker that deletes itself on closing. The same callback is
        // passed for both of its handlers.
        auto *picker = new QHCodeBlockLanguagePicker(done, done, initialQuery, view);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->open(anchor, view);
    }
};

} // namespace

void QHEditorViewController::installLanguagePicker()
{
    // The text view is given a bare pointer, so the adapter is static to outlive it. It has no
    // fields, and one instance can serve all editors.
    static PopoverLanguagePicker picker;
    m_textView->setCodeLanguagePicker(&picker);
}

namespace {

// Ctrl+K's link editor is the link popover, opened below the link or the selection.
class PopoverLinkEditor : public QHLinkEditorPresenter {
public:
    // Unpacks the request into a popover made for this one use, which deletes itself on closing.
    void present(QWidget *view, const QRectF &anchor, const QHLinkEditorRequest &request) override
    {
        auto *popover = new QHLinkHelperPopover(
            request.initialTitle, request.initialURL, request.isEditingExisting, request.onSave, request.onRemove, view);
        popover->setAttribute(Qt::WA_DeleteOnClose);
        // The anchor grows to whole pixels: x from 10.4 to 30.4 becomes 10 to 31, so the link
        // stays covered.
        popover->showRelativeTo(anchor.toAlignedRect(), view, Qt::BottomEdge);
    }
};

} // namespace

void QHEditorViewController::installLinkEditor()
{
    static PopoverLinkEditor editor;
    // Set on the class, not on m_textView, so it isn't tied to this editor's view.
    QHEditorTextView::setLinkEditorPresenter(&editor);
}
