#pragma once
// Links clicked in a document of an external folder: "bike://" links open the outline with that
// root id at the row, or reveal the row in the outline already open; links to other files of a
// registered folder open them. Anything else goes the ordinary way.

#include "QHCore/NoteFiles/NotePresentation.h"
#include "Quillhive/EditorTextView/QHEditorTextViewHooks.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class QHEditorViewController;

class QHExternalLinkOpener : public QHEditorExternalDocuments {
public:
    explicit QHExternalLinkOpener(QHEditorViewController &editor);

    void showRowAttributesPopover(const QUuid &rowID, const QRect &anchor) override;
    bool openLinkInExternalDocument(const QUrl &url) override;

    // Asks the window to open the file, at the row when one is named.
    static void requestOpenExternalFile(const QString &file, const std::optional<QString> &bikeRowID);
    // Where such a request lands: the row of its "bikeRowID", found by "bikeRowText" when the id
    // is gone; none without a row id.
    static std::optional<NotePresentation> bikeRowPresentation(const QVariantMap &userInfo);

private:
    bool openExternalFileLink(const QString &path);

    QHEditorViewController &m_editor;
};
