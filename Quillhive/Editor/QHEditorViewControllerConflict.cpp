// The banner of a note whose unsaved edits met a change another program made to the same lines:
// the user's text stays in the editor and the file keeps the other one until the user keeps one
// of them or compares the two.

#include "QHEditorViewController.h"

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QHBoxLayout>
#include <QPushButton>

// Keeps one warning strip in step with the current document's conflict state. Following a document
// swaps the single stored signal connection, and both that swap and each later heldConflictChanged
// signal run the same update, which creates, keeps or deletes the strip according to
// holdsConflict(). The buttons don't alter the strip themselves: they call the document they were
// built for, through a guarded pointer.
void QHEditorViewController::followHeldConflict(QHDocument *document)
{
    // Dropping the old connection first means a document the editor has left can no longer trigger
    // updates. On the very first call there is nothing to drop, and disconnect() just returns
    // false.
    disconnect(m_heldConflictConnection);
    if (document)
        m_heldConflictConnection
            = connect(document, &QHDocument::heldConflictChanged, this, &QHEditorViewController::updateConflictBanner);
    updateConflictBanner();
}

void QHEditorViewController::updateConflictBanner()
{
    QHDocument *document = currentDocument();
    if (!document || !document->holdsConflict()) {
        if (m_conflictBanner) {
            delete m_conflictBanner.data();
            // The text inset belongs to all the strips together, so it is kept while one of the
            // other four still stands.
            resetBannerInsetUnlessKept(m_readOnlyBanner || m_trashBanner || m_archiveBanner || m_namingBanner);
        }
        return;
    }
    if (m_conflictBanner)
        return;
    m_conflictBanner = makeStripBanner(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Conflict"),
        QStringLiteral("Changed elsewhere too: your text is not saved yet"),
        bannerBackground(QHTheme::shared().bannerWarningBackground()));
    m_conflictBanner->setObjectName(QStringLiteral("conflictBanner"));
    // The cast relies on makeStripBanner() laying the strip out in a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(m_conflictBanner->layout());
    const QPointer<QHDocument> shown(document);
    const auto button = [&](const QString &title, const QString &name, auto action) {
        auto *made = new QPushButton(title, m_conflictBanner);
        made->setObjectName(name);
        row->addWidget(made, 0, Qt::AlignVCenter);
        connect(made, &QPushButton::clicked, this, [shown, action] {
            // Checked at the click, not when the button is made: by then the document may be gone
            // or its conflict already settled.
            if (shown && shown->holdsConflict())
                action(*shown);
        });
    };
    button(QStringLiteral("Keep Mine"), QStringLiteral("conflictKeepMine"), [](QHDocument &held) { held.keepMine(); });
    button(QStringLiteral("Keep Theirs"), QStringLiteral("conflictKeepTheirs"),
        [](QHDocument &held) { held.keepTheirs(); });
    QPointer<QHEditorViewController> self(this);
    button(QStringLiteral("Compare"), QStringLiteral("conflictCompare"), [self](QHDocument &held) {
        const std::optional<QHConflictManager::PendingConflict> conflict = held.heldConflict();
        // A click does nothing when the conflict has gone or no showConflict handler is
        // registered.
        if (conflict && self)
            if (const auto &show = QHDocumentServices::shared().showConflict)
                show(*conflict, self->window());
    });
    placeBanner(m_conflictBanner, stripBannerHeight, stripBannerInset);
}
