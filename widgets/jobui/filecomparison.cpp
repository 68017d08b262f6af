#include "filecomparison_p.h"

#include "vexawidgetsdebug_p.h"

#include <QFile>

#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexa {
namespace {
constexpr qint64 blockSize = 4096;

using Block = std::array<char, blockSize>;

bool readBlock(QFile &file, qint64 offset, Block &buffer)
{
    if (!file.seek(offset) || file.read(buffer.data(), blockSize) < 0) {
        qCWarning(widgetsLogCategory) << "Could not read file for comparison:" << file.fileName();
        return false;
    }
    return true;
}
} // namespace

bool openRegularFile(QFile &file, QIODevice::OpenMode mode)
{
    // Without O_NONBLOCK, opening a pipe waits until someone opens it for writing.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Reads of a regular file never wait; the flag only mattered for the open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

FileComparison compareFileContents(QFile &src, QFile &dest)
{
    // Unbuffered: a buffered device reads ahead far beyond the block asked for.
    for (QFile *file : { &src, &dest }) {
        if (!openRegularFile(*file, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            qCWarning(widgetsLogCategory) << "Could not open file for comparison:" << file->fileName();
            return FileComparison::Different;
        }
    }
    // The sizes of what was opened, not of whatever the names point to by now.
    if (src.size() != dest.size()) {
        return FileComparison::Different;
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
