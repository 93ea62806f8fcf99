#pragma once
// The editor's half of the scroll places it shares with a rendered preview of its note: its top
// edge or caret line as a place for the preview to scroll to, a place the preview reports turned
// back into a height in the editor's text, and scrolling the editor there. Heights are in the
// text container's coordinates (0 = the first line's top). Main thread only.

#include "QHCore/Rendering/QHPreviewPlace.h"

#include <QPointer>

#include <functional>
#include <optional>

class QHEditorViewController;

class QHEditorPreviewPlaces {
public:
    struct Viewport {
        double top = 0;
        double height = 0;
    };

    // The editor ignores a scroll of less than this.
    static constexpr double minimumScroll = 0.5;
    // Where lines are looked up across the text.
    static constexpr double lookupX = 1.0;

    explicit QHEditorPreviewPlaces(QHEditorViewController *editor);

    // Set while the editor scrolls itself after the preview; the editor's own scroll handler
    // ignores those scrolls.
    std::function<void(bool)> followingPreviewScroll;

    // The first visible height and the visible height; negative at the top while banners or the
    // accessory above the text show.
    std::optional<Viewport> editorViewport() const;
    std::optional<QHPreviewPlace> topPreviewPlace() const;
    // None when the caret's line is not in view.
    std::optional<QHPreviewPlace> caretPreviewPlace() const;
    std::optional<QHPreviewPlace> previewPlace(double atEditorY, double screenFraction) const;
    double editorY(qsizetype forCharacterAt) const;
    // None when one of the place's rows is not among the editor's rows or they lie out of order.
    std::optional<double> editorY(const QHPreviewPlace &forPreviewPlace) const;
    void scrollEditor(double toY);

    // The height at which the text container begins in the scrolled content.
    double textTop() const;

private:
    QPointer<QHEditorViewController> m_editor;
};
