#pragma once
// A point quadtree over indexed points: each cell counts the points inserted through it and their
// centre of mass, for the layout's Barnes-Hut repulsion, and answers which points lie in a
// rectangle, for the graph view's hit tests. Nothing is ever removed: a new tree is built when
// positions change.

#include "QHCore/Graph/QHGraphPoint.h"

#include <QList>

#include <memory>

class Quadtree {
public:
    // (x, y) is the corner with the smallest coordinates. The left and top edges belong to the
    // rectangle, the right and bottom ones do not.
    struct Rect {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;

        float midX() const { return x + width * 0.5f; }
        float midY() const { return y + height * 0.5f; }
        bool contains(QHGraphPoint point) const;
        // Rectangles that only touch do not intersect.
        bool intersects(const Rect &other) const;
    };
    struct Point {
        qint64 index = 0;
        QHGraphPoint position;
    };

    Quadtree(Rect bounds, qint64 capacity);
    ~Quadtree();
    Quadtree(const Quadtree &) = delete;
    Quadtree &operator=(const Quadtree &) = delete;

    // A point outside the bounds is ignored.
    void insert(qint64 index, QHGraphPoint position);
    // The repulsion at the position of every point of the tree, distant cells (width ÷ distance
    // below theta) and leaves taken as one body at their centre of mass.
    QHGraphPoint computeRepulsion(QHGraphPoint at, float theta, float k) const;
    // Appends the index of every point inside the rectangle, in the tree's order.
    void query(const Rect &rect, QList<qint64> &result) const;

    float totalMass() const { return m_totalMass; }
    QHGraphPoint centerOfMass() const { return m_centerOfMass; }
    const Rect &bounds() const { return m_bounds; }
    bool isDivided() const { return m_divided; }
    // A leaf's points in insertion order; none once divided.
    const QList<Point> &points() const { return m_points; }
    // The children, in the order nw, ne, sw, se; none before the cell divides.
    const Quadtree *child(int quadrant) const { return m_children[quadrant].get(); }

private:
    void subdivide();

    Rect m_bounds;
    qint64 m_capacity;
    QList<Point> m_points;
    bool m_divided = false;
    std::unique_ptr<Quadtree> m_children[4];
    float m_totalMass = 0;
    QHGraphPoint m_centerOfMass;
};
