#include "Platform/SpriteSheetSlicer.h"

#include <QSysInfo>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

struct Run {
  int x0, x1;  // inclusive
  int label;
};

struct Bounds {
  int x0, y0, x1, y1;
  void grow(const Bounds& o) {
    x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
  }
};

class UnionFind {
 public:
  int make() {
    _parent.push_back(int(_parent.size()));
    return _parent.back();
  }
  int find(int i) {
    while (_parent[i] != i) {
      _parent[i] = _parent[_parent[i]];
      i = _parent[i];
    }
    return i;
  }
  // The smaller label stays root, so roots are stable while scanning.
  void join(int a, int b) {
    a = find(a), b = find(b);
    if (a == b) return;
    if (a < b) std::swap(a, b);
    _parent[a] = b;
  }
  void reset(int n) {
    _parent.resize(n);
    std::iota(_parent.begin(), _parent.end(), 0);
  }
  size_t size() const { return _parent.size(); }

 private:
  std::vector<int> _parent;
};

// Joins rectangles within `dist` of each other until no two are that close. A union can reach
// rectangles that neither part reached, hence the repeat; a sweep over the left edges keeps each
// round near linear for sheets whose sprites are spread out.
QList<QRect> merge_close(QList<QRect> rects, int dist) {
  bool changed = true;
  UnionFind sets;
  while (changed && rects.size() > 1) {
    changed = false;
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    const int n = int(rects.size());
    sets.reset(n);
    // Indices whose right edge (plus dist) may still reach a later left edge.
    std::vector<int> active;
    for (int i = 0; i < n; ++i) {
      const QRect& r = rects[i];
      size_t keep = 0;
      for (size_t k = 0; k < active.size(); ++k) {
        const int j = active[k];
        if (rects[j].right() + dist + 1 < r.left()) continue;
        active[keep++] = j;
        if (SpriteSheetSlicer::gap(rects[j], r) <= dist) {
          sets.join(i, j);
          changed = true;
        }
      }
      active.resize(keep);
      active.push_back(i);
    }
    if (!changed) break;
    std::vector<QRect> merged(n);
    std::vector<bool> used(n, false);
    for (int i = 0; i < n; ++i) {
      const int root = sets.find(i);
      merged[root] = used[root] ? merged[root].united(rects[i]) : rects[i];
      used[root] = true;
    }
    QList<QRect> next;
    for (int i = 0; i < n; ++i)
      if (used[i]) next.append(merged[i]);
    rects = next;
  }
  return rects;
}

}  // namespace

int SpriteSheetSlicer::gap(const QRect& a, const QRect& b) {
  const int dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
  const int dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
  return std::max(dx, dy);
}

QList<QRect> SpriteSheetSlicer::used_areas(const QImage& source) {
  if (source.isNull()) return {};
  QImage image = source;
  const QImage::Format f = image.format();
  const bool rgba_bytes = f == QImage::Format_RGBA8888 || f == QImage::Format_RGBA8888_Premultiplied;
  const bool argb_words = f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
  if (!rgba_bytes && !argb_words) image = source.convertToFormat(QImage::Format_RGBA8888);
  // Where alpha sits in memory: the fourth byte of RGBA bytes, the high byte of an ARGB word.
  const int alpha_byte = !argb_words || QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;
  const int w = image.width();
  const int h = image.height();
  UnionFind sets;
  std::vector<Bounds> bounds;
  std::vector<Run> previous, current;
  for (int y = 0; y < h; ++y) {
    const uchar* line = image.constScanLine(y) + alpha_byte;
    current.clear();
    size_t p = 0;  // first run of the previous row that may still touch
    int x = 0;
    while (x < w) {
      while (x < w && line[x * 4] == 0) ++x;
      if (x >= w) break;
      const int x0 = x;
      while (x < w && line[x * 4] != 0) ++x;
      const int x1 = x - 1;
      int label = -1;
      // Diagonal neighbours count: a run touches runs of the row above that reach x0 - 1 .. x1 + 1.
      while (p < previous.size() && previous[p].x1 < x0 - 1) ++p;
      for (size_t q = p; q < previous.size() && previous[q].x0 <= x1 + 1; ++q) {
        if (label < 0) {
          label = previous[q].label;
        } else {
          sets.join(label, previous[q].label);
        }
      }
      if (label < 0) {
        label = sets.make();
        bounds.push_back({x0, y, x1, y});
      } else {
        bounds[label].grow({x0, y, x1, y});
      }
      // previous[p] may reach the next run as well, so p stays where it is.
      current.push_back({x0, x1, label});
    }
    std::swap(previous, current);
  }
  // Labels were joined after their bounds grew: gather the bounds at each root.
  const int n = int(bounds.size());
  // A root is the smallest label of its set, so the descending walk reaches it last.
  for (int i = n - 1; i >= 0; --i) {
    const int r = sets.find(i);
    if (r != i) bounds[r].grow(bounds[i]);
  }
  QList<QRect> areas;
  for (int i = 0; i < n; ++i)
    if (sets.find(i) == i)
      areas.append(QRect(QPoint(bounds[i].x0, bounds[i].y0), QPoint(bounds[i].x1, bounds[i].y1)));
  return areas;
}

SpriteSheetSlicer::Result SpriteSheetSlicer::slice(const QImage& image, int threshold, int merge_dist) {
  Result result;
  QList<QRect> rects = merge_close(used_areas(image), std::max(0, merge_dist));
  // Specks join their nearest neighbour, largest first so a speck never joins another speck
  // that is about to move.
  if (threshold > 0 && rects.size() > 1) {
    auto small = [threshold](const QRect& r) { return std::max(r.width(), r.height()) < threshold; };
    QList<QRect> big, specks;
    for (const QRect& r : std::as_const(rects)) (small(r) ? specks : big).append(r);
    if (big.isEmpty() && !specks.isEmpty()) {
      // Everything is small: keep the largest as the anchor.
      auto it = std::max_element(specks.begin(), specks.end(), [](const QRect& a, const QRect& b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
      });
      big.append(*it);
      specks.erase(it);
    }
    for (const QRect& s : std::as_const(specks)) {
      int best = 0;
      for (int i = 1; i < big.size(); ++i)
        if (gap(big[i], s) < gap(big[best], s)) best = i;
      big[best] = big[best].united(s);
    }
    // A grown area can now reach another.
    rects = merge_close(big, std::max(0, merge_dist));
  }
  std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
    return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
  });
  result.rects = rects;
  for (const QRect& r : std::as_const(rects)) result.frame_size = result.frame_size.expandedTo(r.size());
  return result;
}
