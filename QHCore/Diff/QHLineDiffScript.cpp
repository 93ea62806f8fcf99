#include "QHCore/Diff/QHLineDiffScript.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Divide and conquer over the middle snake: time grows with the length times the number of
// differences, memory only with the length.
class Solver {
public:
    Solver(const std::vector<int> &a, const std::vector<int> &b, std::vector<bool> &keptA, std::vector<bool> &keptB)
        : a(a)
        , b(b)
        , keptA(keptA)
        , keptB(keptB)
    {
        const size_t size = 2 * (a.size() + b.size()) + 4;
        forward.assign(size, 0);
        backward.assign(size, 0);
    }

    void compare(int aLo, int aHi, int bLo, int bHi)
    {
        while (true) {
            while (aLo < aHi && bLo < bHi && a[aLo] == b[bLo]) {
                keptA[aLo++] = true;
                keptB[bLo++] = true;
            }
            while (aLo < aHi && bLo < bHi && a[aHi - 1] == b[bHi - 1]) {
                keptA[--aHi] = true;
                keptB[--bHi] = true;
            }
            if (aLo == aHi || bLo == bHi)
                return;
            // With no common first or last element the distance is at least two, so both halves
            // around the middle snake are strictly smaller problems.
            const Snake snake = middleSnake(aLo, aHi, bLo, bHi);
            for (int x = snake.x, y = snake.y; x < snake.u; ++x, ++y) {
                keptA[x] = true;
                keptB[y] = true;
            }
            compare(aLo, snake.x, bLo, snake.y);
            aLo = snake.u;
            bLo = snake.v;
        }
    }

private:
    struct Snake {
        int x, y, u, v;
    };

    Snake middleSnake(int aLo, int aHi, int bLo, int bHi)
    {
        const int n = aHi - aLo;
        const int m = bHi - bLo;
        const int delta = n - m;
        const bool odd = (delta & 1) != 0;
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD + 1;
        int *vf = forward.data() + offset;
        int *vb = backward.data() + offset;
        vf[1] = 0;
        vb[1] = 0;
        for (int d = 0; d <= maxD; ++d) {
            for (int k = -d; k <= d; k += 2) {
                int x = (k == -d || (k != d && vf[k - 1] < vf[k + 1])) ? vf[k + 1] : vf[k - 1] + 1;
                int y = x - k;
                const int x0 = x, y0 = y;
                while (x < n && y < m && a[aLo + x] == b[bLo + y]) {
                    ++x;
                    ++y;
                }
                vf[k] = x;
                const int kr = delta - k;
                if (odd && kr >= -(d - 1) && kr <= d - 1 && vf[k] + vb[kr] >= n)
                    return { aLo + x0, bLo + y0, aLo + x, bLo + y };
            }
            for (int kr = -d; kr <= d; kr += 2) {
                int x = (kr == -d || (kr != d && vb[kr - 1] < vb[kr + 1])) ? vb[kr + 1] : vb[kr - 1] + 1;
                int y = x - kr;
                const int x0 = x, y0 = y;
                while (x < n && y < m && a[aHi - 1 - x] == b[bHi - 1 - y]) {
                    ++x;
                    ++y;
                }
                vb[kr] = x;
                const int k = delta - kr;
                if (!odd && k >= -d && k <= d && vf[k] + x >= n)
                    return { aHi - x, bHi - y, aHi - x0, bHi - y0 };
            }
        }
        // Unreachable: the paths always meet by the middle distance.
        return { aLo, bLo, aLo, bLo };
    }

    const std::vector<int> &a;
    const std::vector<int> &b;
    std::vector<bool> &keptA;
    std::vector<bool> &keptB;
    std::vector<int> forward;
    std::vector<int> backward;
};

} // namespace

QHLineDiffScript::Script QHLineDiffScript::compute(const std::vector<int> &a, const std::vector<int> &b)
{
    Script script { std::vector<bool>(a.size(), false), std::vector<bool>(b.size(), false) };
    // Common first and last symbols are part of some shortest script; most edits touch a few
    // lines or words, so this leaves little or nothing for the search.
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
        && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const size_t aEnd = a.size() - suffix;
    const size_t bEnd = b.size() - suffix;
    if (prefix == aEnd || prefix == bEnd) {
        std::fill(script.removed.begin() + prefix, script.removed.begin() + aEnd, true);
        std::fill(script.inserted.begin() + prefix, script.inserted.begin() + bEnd, true);
        return script;
    }

    // A symbol that the other side never has cannot be common, so leaving such symbols out keeps
    // the script shortest while a wholly rewritten text costs next to nothing.
    const std::unordered_set<int> inA(a.begin() + prefix, a.begin() + aEnd);
    const std::unordered_set<int> inB(b.begin() + prefix, b.begin() + bEnd);
    std::vector<int> reducedA, reducedB, positionsA, positionsB;
    for (size_t i = prefix; i < aEnd; ++i) {
        script.removed[i] = true;
        if (inB.contains(a[i])) {
            reducedA.push_back(a[i]);
            positionsA.push_back(int(i));
        }
    }
    for (size_t i = prefix; i < bEnd; ++i) {
        script.inserted[i] = true;
        if (inA.contains(b[i])) {
            reducedB.push_back(b[i]);
            positionsB.push_back(int(i));
        }
    }
    std::vector<bool> keptA(reducedA.size(), false), keptB(reducedB.size(), false);
    Solver(reducedA, reducedB, keptA, keptB).compare(0, int(reducedA.size()), 0, int(reducedB.size()));
    for (size_t i = 0; i < keptA.size(); ++i) {
        if (keptA[i])
            script.removed[positionsA[i]] = false;
    }
    for (size_t i = 0; i < keptB.size(); ++i) {
        if (keptB[i])
            script.inserted[positionsB[i]] = false;
    }
    return script;
}
