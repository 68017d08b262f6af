// Drawing file items, against what a plain view would use, in the same run:
//
//   delegatebench blur       the shadow blur of a 1024x256 image, radius 20
//                            against radius 1 (goal: at most 1.3x)
//   delegatebench paint      a full 1280x800 icon view of 10,000 items through
//                            VFileItemDelegate against QStyledItemDelegate:
//                            one frame (goal: at most 2.0x) and scrolling one
//                            page (goal: at most 1.0x)
//
// Times go to standard output in microseconds; run a Release build with
// QT_QPA_PLATFORM=offscreen.
#include "imagefilter_p.h"
#include "vfileitemdelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
qint64 medianOf(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

qint64 timeBlur(float radius)
{
    QImage text(1024, 256, QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter p(&text);
        QFont font = p.font();
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::white);
        for (int y = 40; y < 256; y += 50) {
            p.drawText(10, y, QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789"));
        }
    }
    std::vector<qint64> times;
    for (int i = 0; i < 21; ++i) {
        QImage image = text;
        image.detach();
        QElapsedTimer timer;
        timer.start();
        Vexa::ImageFilter::shadowBlur(image, radius, Qt::black);
        times.push_back(timer.nsecsElapsed() / 1000);
    }
    return medianOf(times);
}

int blur()
{
    const qint64 r1 = timeBlur(1);
    const qint64 r20 = timeBlur(20);
    std::printf("blur radius 1: %lld us\nblur radius 20: %lld us\nratio: %.2f\n", r1, r20, double(r20) / double(std::max<qint64>(r1, 1)));
    return 0;
}

struct PaintTimes
{
    qint64 frame;
    qint64 scroll;
};

PaintTimes timePaint(QStandardItemModel &model, QAbstractItemDelegate *delegate)
{
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setIconSize(QSize(48, 48));
    // The same grid for both delegates, so that both draw the same items.
    view.setGridSize(QSize(120, 110));
    view.setWordWrap(true);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto frame = [&] {
        QElapsedTimer timer;
        timer.start();
        view.viewport()->render(&target);
        return timer.nsecsElapsed() / 1000;
    };
    frame(); // layout and warm caches
    int shown = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown += view.viewport()->rect().intersects(view.visualRect(model.index(row, 0)));
    }
    std::printf("%s: %d items in view\n", delegate->metaObject()->className(), shown);
    std::vector<qint64> frames;
    for (int i = 0; i < 15; ++i) {
        frames.push_back(frame());
    }
    std::vector<qint64> scrolls;
    QScrollBar *bar = view.verticalScrollBar();
    for (int i = 0; i < 15; ++i) {
        bar->setValue(i % 2 ? 0 : bar->pageStep());
        QCoreApplication::processEvents();
        scrolls.push_back(frame());
    }
    return { medianOf(frames), medianOf(scrolls) };
}

int paint()
{
    QStandardItemModel model;
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::darkCyan);
    const QIcon icon(pixmap);
    for (int i = 0; i < 10000; ++i) {
        model.appendRow(new QStandardItem(icon, QStringLiteral("document number %1 with a long name.txt").arg(i)));
    }
    QStyledItemDelegate styled;
    VFileItemDelegate file;
    const PaintTimes plain = timePaint(model, &styled);
    const PaintTimes ours = timePaint(model, &file);
    std::printf("frame QStyledItemDelegate: %lld us\nframe VFileItemDelegate: %lld us\nframe ratio: %.2f\n", plain.frame, ours.frame,
        double(ours.frame) / double(std::max<qint64>(plain.frame, 1)));
    std::printf("scroll QStyledItemDelegate: %lld us\nscroll VFileItemDelegate: %lld us\nscroll ratio: %.2f\n", plain.scroll, ours.scroll,
        double(ours.scroll) / double(std::max<qint64>(plain.scroll, 1)));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "blur") == 0) {
        return blur();
    }
    if (argc > 1 && std::strcmp(argv[1], "paint") == 0) {
        return paint();
    }
    std::fprintf(stderr, "usage: delegatebench blur|paint\n");
    return 2;
}
