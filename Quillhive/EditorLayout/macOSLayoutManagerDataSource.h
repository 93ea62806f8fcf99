#pragma once
// What the editor's layout asks the model of the open note while it draws: the rows, their folds
// and children, task progress, hoisting and the badges of outline rows. The layout holds its data
// source weakly (a std::weak_ptr) and asks it on the main thread only. An index is a paragraph
// index into paragraphs(); for an index outside it every question has its neutral answer (false,
// none, an empty list or map, counts (0, 0)).

#include "QHCore/Bike/QHBikeAttributeChits.h"
#include "QHCore/DocumentModel/QHParagraphList.h"
#include "QHPlatform/QHRange.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

class macOSLayoutManagerDataSource {
public:
    struct TaskCounts {
        int total = 0;
        int complete = 0;
        friend bool operator==(const TaskCounts &, const TaskCounts &) = default;
    };

    virtual ~macOSLayoutManagerDataSource() = default;

    // The note's rows in text order; empty while the model has no document core.
    virtual const QHParagraphList &paragraphs() const = 0;
    // The row holding the range.
    virtual std::optional<qsizetype> paragraphIndex(QHRange forRange) const = 0;
    virtual bool hasChildren(qsizetype at) const = 0;
    // False for an index at or past the end.
    virtual bool childrenFolded(qsizetype at) const = 0;
    // While true the gutter and the drag handles draw nothing.
    virtual bool suppressesGutterControls() const = 0;
    // The row's child tasks: all of them, and the completed ones.
    virtual TaskCounts taskCounts(qsizetype forParagraph) const = 0;
    // The total estimate of an outline row's children as text; none outside outlines.
    virtual std::optional<QString> estimateTotalText(qsizetype forParagraph) const = 0;
    virtual bool hasTaskComments(qsizetype at) const = 0;
    // When a full redraw was asked for: forgets the request and invalidates the display of the
    // whole text in every layout of the storage. The layout calls it after invalidating single
    // paragraphs, so a full redraw asked meanwhile happens once.
    virtual void flushPendingDisplayRefresh() = 0;
    virtual void setNeedsFullDisplayRefresh() = 0;
    // The file of the open document when it is an outline package; none otherwise.
    virtual std::optional<QUrl> bikedPackageURL() const = 0;
    // How an outline row shows its attachments, by attachment; empty outside outlines.
    virtual QMap<QString, QString> attachmentModes(qsizetype forParagraph) const = 0;
    virtual bool isHoisted() const = 0;
    virtual std::optional<QUuid> hoistedRootID() const = 0;
    virtual bool isMeaningfullyHoistable(qsizetype at) const = 0;
    // The outline row has attributes to show as chits.
    virtual bool hasVisibleChits(qsizetype forParagraph) const = 0;
    virtual QList<QHBikeAttributeChits::Chit> chits(qsizetype forParagraph) const = 0;
};
