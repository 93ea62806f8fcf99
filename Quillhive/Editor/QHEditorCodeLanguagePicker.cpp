// The text view's code-fence language picker, shown as the popover list of languages.

#include "QHEditorViewController.h"

#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHCodeBlockLanguagePicker.h"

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
        auto *picker = new QHCodeBlockLanguagePicker(done, done, initialQuery, view);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->open(anchor, view);
    }
};

} // namespace

void QHEditorViewController::installLanguagePicker()
{
    static PopoverLanguagePicker picker;
    m_textView->setCodeLanguagePicker(&picker);
}
