/*
    Whether two files of one size hold the same bytes, judged from three
    blocks of each.
*/
#ifndef VEXA_FILECOMPARISON_P_H
#define VEXA_FILECOMPARISON_P_H

#include "vexawidgets_export.h"

#include <QIODevice>
#include <QString>

class QFile;

namespace Vexa {
enum class FileComparison
{
    Identical,
    /// Same size and same beginning, middle and end; the rest was not read.
    SeemIdentical,
    Different,
};

/**
 * Compares the blocks of 4096 bytes at the start, in the middle and at
 * the end, so that at most 12288 bytes are read of each file whatever its
 * size. Files that cannot be opened or read count as different.
 */
VEXAWIDGETS_EXPORT FileComparison compareFileContents(const QString &srcPath, const QString &destPath);
/// The same over two closed files; they are opened unbuffered, so that only the compared blocks are read.
VEXAWIDGETS_EXPORT FileComparison compareFileContents(QFile &src, QFile &dest);

/**
 * Opens the closed @p file for reading, with @p mode added, when it is a
 * regular file. A named pipe, a device or a socket is never read: opening
 * one would wait for a writer, or read what is not a file's content.
 */
bool openRegularFile(QFile &file, QIODevice::OpenMode mode = QIODevice::ReadOnly);
} // namespace Vexa

#endif
