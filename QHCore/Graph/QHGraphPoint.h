#pragma once
// A point of the note graph's plane: single-precision, as every position of the layout and its
// quadtree is.

struct QHGraphPoint {
    float x = 0;
    float y = 0;

    friend bool operator==(const QHGraphPoint &, const QHGraphPoint &) = default;
};
