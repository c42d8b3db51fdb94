/*
 * Grows one bounding rect in each column strip from the lines and rects added, and uses those
 * rects to copy rows back from another image. Both ways of adding end in addSpan(), which cuts the
 * span to the area and shares it out over the strips. The readers walk the same vector and skip
 * empty entries, so a strip nothing was added to costs no copy and no repaint.
 */
#include "plot/CoveredStrips.h"

#include <algorithm>
#include <cstring>

namespace plot {

// Rounds up, so that columns left over get a narrower strip of their own: a width of 1025 gives 33
// strips, the last one a single column.
CoveredStrips::CoveredStrips(QRect area)
    : area_(area)
    , strips_(area.isEmpty() ? 0 : std::size_t((area.width() + StripWidth - 1) / StripWidth))
{}

void CoveredStrips::addLines(const QLine *lines, int count, int penWidth)
{
    // Square caps reach half a pen past each end; one more pixel covers the
    // odd widths' spare pixel and rounding.
    const int reach = penWidth / 2 + 1;
    for (int i = 0; i < count; ++i) {
        const QLine &line = lines[i];
        addSpan(std::min(line.x1(), line.x2()) - reach, std::max(line.x1(), line.x2()) + reach,
                std::min(line.y1(), line.y2()) - reach, std::max(line.y1(), line.y2()) + reach);
    }
}

void CoveredStrips::add(const QRect &rect)
{
    if (!rect.isEmpty())
        addSpan(rect.left(), rect.right(), rect.top(), rect.bottom());
}

void CoveredStrips::addSpan(int left, int right, int top, int bottom)
{
    // Far-off ends (a segment past the layer) are held to the area.
    const QRect span = QRect(QPoint(std::clamp(left, area_.left() - 1, area_.right() + 1),
                                    std::clamp(top, area_.top() - 1, area_.bottom() + 1)),
                             QPoint(std::clamp(right, area_.left() - 1, area_.right() + 1),
                                    std::clamp(bottom, area_.top() - 1, area_.bottom() + 1)))
        & area_;
    // The clamp stops one pixel outside the area, so a span wholly beyond an edge still misses it:
    // with columns 0 to 99, 150..160 becomes 100..100 and nothing is left.
    if (span.isEmpty())
        return;
    const int first = (span.left() - area_.left()) / StripWidth;
    const int last = (span.right() - area_.left()) / StripWidth;
    for (int strip = first; strip <= last; ++strip) {
        const int stripLeft = area_.left() + strip * StripWidth;
        // A strip is covered in its full width even if the span touches one column of it; only the
        // last one is cut at the area's right edge.
        const QRect columns(stripLeft, span.top(), std::min(StripWidth, area_.right() + 1 - stripLeft), span.height());
        QRect &covered = strips_[std::size_t(strip)];
        // A strip holds a single rect, so rows 10..20 and 80..90 become 10..90, the gap included.
        covered = covered.isEmpty() ? columns : covered.united(columns);
    }
}

bool CoveredStrips::isEmpty() const
{
    return std::all_of(strips_.begin(), strips_.end(), [](const QRect &strip) { return strip.isEmpty(); });
}

std::vector<QRect> CoveredStrips::rects() const
{
    std::vector<QRect> rects;
    for (const QRect &strip : strips_) {
        if (!strip.isEmpty())
            rects.push_back(strip);
    }
    return rects;
}

QRegion CoveredStrips::unitedWith(const CoveredStrips &other) const
{
    QRegion region;
    const std::size_t count = std::max(strips_.size(), other.strips_.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Strips are paired by index, so both objects need areas with the same left edge for a
        // pair to mean the same columns.
        const QRect mine = i < strips_.size() ? strips_[i] : QRect();
        const QRect theirs = i < other.strips_.size() ? other.strips_[i] : QRect();
        const QRect both = mine.isEmpty() ? theirs : theirs.isEmpty() ? mine : mine.united(theirs);
        if (!both.isEmpty())
            region += both;
    }
    return region;
}

void CoveredStrips::restore(QImage &to, const QImage &from) const
{
    // Cutting to both images keeps the raw row copies below inside their pixels.
    const QRect bounds = to.rect() & from.rect();
    for (const QRect &strip : strips_) {
        const QRect rows = strip & bounds;
        if (rows.isEmpty())
            continue;
        const std::size_t bytes = std::size_t(rows.width()) * sizeof(QRgb);
        for (int y = rows.top(); y <= rows.bottom(); ++y) {
            std::memcpy(reinterpret_cast<QRgb *>(to.scanLine(y)) + rows.left(),
                        reinterpret_cast<const QRgb *>(from.constScanLine(y)) + rows.left(), bytes);
        }
    }
}

} // namespace plot
