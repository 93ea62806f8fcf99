/*
 * Files indexed points into cells that split in four when full, so that repulsion and rectangle
 * lookups can lump together or skip whole regions. insert updates the mass and centre of the cells
 * a point passes through, and computeRepulsion reads those sums. Once a cell has split, its points
 * lie in the cells below, where query goes to find them.
 */
#include "Quadtree.h"

#include <cmath>

bool Quadtree::Rect::contains(QHGraphPoint point) const
{
    return x <= point.x && point.x < x + width && y <= point.y && point.y < y + height;
}

bool Quadtree::Rect::intersects(const Rect &other) const
{
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
}

Quadtree::Quadtree(Rect bounds, qint64 capacity)
    : m_bounds(bounds)
    , m_capacity(capacity)
{
}

Quadtree::~Quadtree() = default;

void Quadtree::insert(qint64 index, QHGraphPoint position)
{
    if (!m_bounds.contains(position))
        return;
    // A running mean, so it must come before the mass grows: one point at x 0 joined by one at x 4
    // gives (4 + 0 * 1) / 2 = 2.
    m_centerOfMass = { (position.x + m_centerOfMass.x * m_totalMass) / (m_totalMass + 1),
        (position.y + m_centerOfMass.y * m_totalMass) / (m_totalMass + 1) };
    m_totalMass += 1;
    if (!m_divided && m_points.size() < m_capacity) {
        m_points.append({ index, position });
        return;
    }
    if (!m_divided)
        subdivide();
    // Each child is offered the point; those whose bounds do not contain it ignore it.
    for (const auto &child : m_children)
        child->insert(index, position);
}

void Quadtree::subdivide()
{
    const float hw = m_bounds.width * 0.5f;
    const float hh = m_bounds.height * 0.5f;
    const float x = m_bounds.x;
    const float y = m_bounds.y;
    m_children[0] = std::make_unique<Quadtree>(Rect { x, y, hw, hh }, m_capacity);
    m_children[1] = std::make_unique<Quadtree>(Rect { x + hw, y, hw, hh }, m_capacity);
    m_children[2] = std::make_unique<Quadtree>(Rect { x, y + hh, hw, hh }, m_capacity);
    m_children[3] = std::make_unique<Quadtree>(Rect { x + hw, y + hh, hw, hh }, m_capacity);
    m_divided = true;
    for (const Point &point : std::as_const(m_points)) {
        for (const auto &child : m_children)
            child->insert(point.index, point.position);
    }
    m_points.clear();
}

QHGraphPoint Quadtree::computeRepulsion(QHGraphPoint at, float theta, float k) const
{
    if (m_totalMass <= 0)
        return {};
    const float dx = at.x - m_centerOfMass.x;
    const float dy = at.y - m_centerOfMass.y;
    float d2 = dx * dx + dy * dy;
    // Keeps the divisions below finite when the point sits on the centre of mass.
    if (d2 <= 1)
        d2 = 1;
    const float d = std::sqrt(d2);
    // With k 10, mass 2 and dx 10, scale is 100 * 2 / 100 / 10 = 0.2 and the push is 2.
    if (!m_divided || m_bounds.width / d < theta) {
        const float scale = k * k * m_totalMass / d2 / d;
        return { dx * scale, dy * scale };
    }
    QHGraphPoint sum;
    for (const auto &child : m_children) {
        const QHGraphPoint part = child->computeRepulsion(at, theta, k);
        sum.x += part.x;
        sum.y += part.y;
    }
    return sum;
}

void Quadtree::query(const Rect &rect, QList<qint64> &result) const
{
    if (!rect.intersects(m_bounds))
        return;
    for (const Point &point : m_points) {
        if (rect.contains(point.position))
            result.append(point.index);
    }
    if (m_divided) {
        for (const auto &child : m_children)
            child->query(rect, result);
    }
}
