#pragma once
// The Recent Notes widget: the newest notes of the snapshot in its order, each row opening its
// note, with the relative time of its last change; the header's pencil makes a new note.

#include "QHWidgetData.h"
#include "QHWidgetView.h"

#include <QList>

namespace NotesWidget {
inline constexpr const char *kind = "com.quillhive.widget.notes";
QString displayName();
QString description();
// Small, medium, large, extra large portrait.
QList<QHWidgetFamily> supportedFamilies();
} // namespace NotesWidget

class NotesEntryView : public QHWidgetView {
    Q_OBJECT

public:
    explicit NotesEntryView(QHWidgetFamily family, QWidget *parent = nullptr);

    // How many rows the family has room for: 3, 4, 7, 13 (4 for a family not offered).
    static int rowBudget(QHWidgetFamily family);
    // The notes the view shows, in order.
    QList<WidgetNote> shownNotes() const;
    bool showsSubtitles() const { return family() != QHWidgetFamily::small; }

protected:
    void paintContent(QPainter &painter, const QRect &content, QList<QHWidgetHit> &hits) override;
};
