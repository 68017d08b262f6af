#include "filecomparison_p.h"

#include "vexawidgetsdebug_p.h"

#include <QFile>

#include <array>

namespace Vexa {
namespace {
constexpr qint64 blockSize = 4096;

using Block = std::array<char, blockSize>;

bool readBlock(QFileDevice &file, qint64 offset, Block &buffer)
{
    if (!file.seek(offset) || file.read(buffer.data(), blockSize) < 0) {
        qCWarning(widgetsLogCategory) << "Could not read file for comparison:" << file.fileName();
        return false;
    }
    return true;
}
} // namespace

FileComparison compareFileContents(QFileDevice &src, QFileDevice &dest)
{
    if (src.size() != dest.size()) {
        return FileComparison::Different;
    }
    // Unbuffered: a buffered device reads ahead far beyond the block asked for.
    for (QFileDevice *file : { &src, &dest }) {
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            qCWarning(widgetsLogCategory) << "Could not open file for comparison:" << file->fileName();
            return FileComparison::Different;
        }
    }
    const qint64 size = src.size();
    // Zero-filled, so that a short last block compares only what both files hold.
    Block a {};
    Block b {};
    const auto blockMatches = [&](qint64 offset) { return readBlock(src, offset, a) && readBlock(dest, offset, b) && a == b; };
    bool match = blockMatches(0);
    if (match && size > 2 * blockSize) {
        match = blockMatches(size / 2 - blockSize / 2);
    }
    if (match && size > blockSize) {
        match = blockMatches(size - blockSize);
    }
    if (!match) {
        return FileComparison::Different;
    }
    return size <= 3 * blockSize ? FileComparison::Identical : FileComparison::SeemIdentical;
}

FileComparison compareFileContents(const QString &srcPath, const QString &destPath)
{
    QFile src(srcPath);
    QFile dest(destPath);
    return compareFileContents(src, dest);
}
} // namespace Vexa
