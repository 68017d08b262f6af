/*
    A stack blur of the alpha channel with integer running sums: every pass
    is linear in the number of pixels whatever the radius.
*/
#include "imagefilter_p.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// mul[r] = ceil(2^shift[r] / (r + 1)²) with shift[r] = floor(log2((r + 1)²)) + 9:
// a multiplication and a shift instead of dividing a weighted sum by its
// total weight. For r = 254 the largest sum times the factor still fits in 32 bits.
struct BlurFactors {
    quint32 mul[255];
    quint32 shift[255];
};

constexpr BlurFactors makeBlurFactors()
{
    BlurFactors factors {};
    for (int r = 0; r < 255; ++r) {
        const quint64 weight = quint64(r + 1) * quint64(r + 1);
        quint32 log2 = 0;
        while ((weight >> (log2 + 1)) != 0) {
            ++log2;
        }
        factors.shift[r] = log2 + 9;
        factors.mul[r] = quint32(((quint64(1) << factors.shift[r]) + weight - 1) / weight);
    }
    return factors;
}

constexpr BlurFactors s_blurFactors = makeBlurFactors();
constexpr const quint32 (&blurMul)[255] = s_blurFactors.mul;
constexpr const quint32 (&blurShiftTable)[255] = s_blurFactors.shift;
static_assert(blurMul[0] == 512 && blurMul[2] == 456 && blurShiftTable[2] == 12);
static_assert(blurMul[254] == 259 && blurShiftTable[254] == 24);
static_assert(255 * 255ull * 255ull * blurMul[254] <= 0xffffffffull);

// Blurs one line of n pixels (a row, or a column) of alpha values in place.
// The pixel at `pixels + i * step` is the i-th of the line.
void blurLine(quint32 *pixels, int n, int step, int r, quint32 *stack)
{
    const int div = 2 * r + 1;
    const quint32 mul = blurMul[r];
    const quint32 shift = blurShiftTable[r];
    const auto alphaAt = [&](int i) -> quint32 { return qAlpha(pixels[std::min(i, n - 1) * step]); };

    quint32 sum = 0;
    quint32 sumIn = 0;
    quint32 sumOut = 0;
    const quint32 first = alphaAt(0);
    for (int i = 0; i <= r; ++i) {
        stack[i] = first;
        sum += first * quint32(i + 1);
        sumOut += first;
    }
    for (int i = 1; i <= r; ++i) {
        stack[i + r] = alphaAt(i);
        sum += stack[i + r] * quint32(r + 1 - i);
        sumIn += stack[i + r];
    }

    int stackIndex = r;
    for (int x = 0; x < n; ++x) {
        pixels[x * step] = ((sum * mul) >> shift) << 24;
        sum -= sumOut;
        int start = stackIndex + div - r;
        if (start >= div) {
            start -= div;
        }
        sumOut -= stack[start];
        // Read ahead of x: that pixel has not been written yet in this line.
        stack[start] = alphaAt(x + r + 1);
        sumIn += stack[start];
        sum += sumIn;
        if (++stackIndex == div) {
            stackIndex = 0;
        }
        sumOut += stack[stackIndex];
        sumIn -= stack[stackIndex];
    }
}
} // namespace

namespace Vexa {
namespace ImageFilter {
quint32 blurMultiplier(int r)
{
    return blurMul[std::clamp(r, 0, maximumBlurRadius)];
}

quint32 blurShift(int r)
{
    return blurShiftTable[std::clamp(r, 0, maximumBlurRadius)];
}

void shadowBlur(QImage &image, float radius, const QColor &color)
{
    if (radius < 0 || image.isNull()) {
        return;
    }
    if (radius > 0 && image.depth() == 32) {
        // Beyond the last table entry the factors would be read past the
        // tables, and the sums of larger radii could overflow 32 bits.
        const int r = std::min(int(std::lround(radius)), maximumBlurRadius);
        if (r > 0) {
            const int width = image.width();
            const int height = image.height();
            const int rowStep = image.bytesPerLine() / 4;
            auto stack = std::make_unique<quint32[]>(2 * r + 1);
            auto *bits = reinterpret_cast<quint32 *>(image.bits());
            for (int y = 0; y < height; ++y) {
                blurLine(bits + y * rowStep, width, 1, r, stack.get());
            }
            for (int x = 0; x < width; ++x) {
                blurLine(bits + x, height, rowStep, r, stack.get());
            }
        }
    }

    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
}
} // namespace ImageFilter
} // namespace Vexa
