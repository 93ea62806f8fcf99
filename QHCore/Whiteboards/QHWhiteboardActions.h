#pragma once
// The values between a board's controller and the window's selection bar: the commands of the
// bar and what the bar offers for the current selection. Plain values, compared field by field.

#include "QHCore/Canvas/QHCanvasDocument.h"

#include <QList>
#include <QString>

#include <optional>

struct QHWhiteboardAction {
    enum class Kind {
        color,
        shape,
        textSize,
        arrowAtStart,
        arrowAtEnd,
        openNote,
        edit,
        turnIntoNote,
        wrapInFrame,
        duplicate,
        deleteSelection,
        editLabel,
        bringToFront,
        sendToBack,
    };

    Kind kind = Kind::edit;
    // The payload of the kind that carries one; the others stay at these values.
    std::optional<QString> color;
    QHCanvasShape shape = QHCanvasShape::rectangle;
    double textSize = 0;
    bool arrow = false;

    static QHWhiteboardAction of(Kind kind)
    {
        QHWhiteboardAction action;
        action.kind = kind;
        return action;
    }
    static QHWhiteboardAction withColor(const std::optional<QString> &value)
    {
        QHWhiteboardAction action = of(Kind::color);
        action.color = value;
        return action;
    }
    static QHWhiteboardAction withShape(QHCanvasShape value)
    {
        QHWhiteboardAction action = of(Kind::shape);
        action.shape = value;
        return action;
    }
    static QHWhiteboardAction withTextSize(double value)
    {
        QHWhiteboardAction action = of(Kind::textSize);
        action.textSize = value;
        return action;
    }
    static QHWhiteboardAction arrowAtStart(bool value)
    {
        QHWhiteboardAction action = of(Kind::arrowAtStart);
        action.arrow = value;
        return action;
    }
    static QHWhiteboardAction arrowAtEnd(bool value)
    {
        QHWhiteboardAction action = of(Kind::arrowAtEnd);
        action.arrow = value;
        return action;
    }

    bool operator==(const QHWhiteboardAction &) const = default;
};

// What the selection bar shows for the selection.
struct QHWhiteboardSelectionInfo {
    QList<QHWhiteboardAction> actions;
    bool showsColors = false;
    bool showsShapes = false;
    bool showsTextSizes = false;
    std::optional<double> currentTextSize;
    int count = 0;
    bool isEdge = false;
    std::optional<QString> currentColor;
    bool hasArrowAtStart = false;
    bool hasArrowAtEnd = false;

    bool operator==(const QHWhiteboardSelectionInfo &) const = default;
};
