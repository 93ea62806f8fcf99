#pragma once
// What a preview page may do when asked to navigate: loads the pane starts are allowed; a click
// on a link never carries the page away from the note. Note links open notes, attachment links
// open the file, web links open in the browser, in-page anchors scroll (the page is served from
// the asset scheme, so its anchors carry the page's own address); everything else is cancelled.

#include <QString>
#include <QUrl>

class QHPreviewNavigationPolicy {
public:
    enum class Decision {
        allow,
        cancel,
        showRemotePictureNotice,
        openNoteLink,
        openAttachment,
        openInBrowser,
    };

    static Decision decide(const QUrl &url, bool isLinkClick, const QUrl &currentURL);
    // The attachment reference of a "quillhive-asset" link: its path without one leading "/",
    // percent-decoded.
    static QString attachmentReference(const QUrl &url);
};
