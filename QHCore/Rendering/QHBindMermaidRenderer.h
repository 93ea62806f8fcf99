#pragma once
// Diagrams of the manuscript engine rendered to pictures; the value is shared with the exports
// that put those pictures into HTML.

#include <QByteArray>

struct QHBindMermaidRenderer {
    // One diagram rendered to pictures.
    struct Rendered {
        QByteArray svg;
        QByteArray png;
        double widthIn = 0;
        double heightIn = 0;
    };
};
