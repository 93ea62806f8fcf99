#!/usr/bin/env python3
# Prints "x y" of the centre of the topmost status circle in a grab of a board window: the first
# hollow, round blob of the circles' blue, 14 to 28 pixels across, below the window's top bar.
#   find-task-circle.py <grab.ppm>
import sys
from collections import deque


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, index = [], 0
    while len(fields) < 4:
        while data[index:index + 1].isspace():
            index += 1
        if data[index:index + 1] == b'#':
            index = data.index(b'\n', index)
            continue
        end = index
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[index:end])
        index = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[index + 1:]


def main():
    width, height, pixels = read_ppm(sys.argv[1])

    def blue(x, y):
        r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
        return b > 140 and r < 130 and b - r > 60

    seen = set()
    for y in range(60, height):
        for x in range(width):
            if (x, y) in seen or not blue(x, y):
                continue
            blob, queue = [], deque([(x, y)])
            seen.add((x, y))
            while queue:
                px, py = queue.popleft()
                blob.append((px, py))
                for nx, ny in ((px + dx, py + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    if 0 <= nx < width and 0 <= ny < height and (nx, ny) not in seen and blue(nx, ny):
                        seen.add((nx, ny))
                        queue.append((nx, ny))
            xs = [p[0] for p in blob]
            ys = [p[1] for p in blob]
            w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
            cx, cy = (max(xs) + min(xs)) // 2, (max(ys) + min(ys)) // 2
            if 14 <= w <= 28 and abs(w - h) <= 2 and not blue(cx, cy):
                print(cx, cy)
                return 0
    return 1


sys.exit(main())
