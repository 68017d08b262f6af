/*
 * Answers whether a set of QDir sort flags or a FileView value holds a given flag, by masking it
 * and comparing the result with that flag.
 */
#include "vfile.h"

// QDir::Name is 0 and leaves no bit to test, so sorting by name is what remains when Time, Size
// and Type are all absent. DirsFirst or IgnoreCase alone still counts as by name.
bool VFile::isSortByName(const QDir::SortFlags &sort)
{
    return (sort & QDir::Time) != QDir::Time && (sort & QDir::Size) != QDir::Size && (sort & QDir::Type) != QDir::Type;
}

bool VFile::isSortBySize(const QDir::SortFlags &sort)
{
    return (sort & QDir::Size) == QDir::Size;
}

bool VFile::isSortByDate(const QDir::SortFlags &sort)
{
    return (sort & QDir::Time) == QDir::Time;
}

bool VFile::isSortByType(const QDir::SortFlags &sort)
{
    return (sort & QDir::Type) == QDir::Type;
}

bool VFile::isSortDirsFirst(const QDir::SortFlags &sort)
{
    return (sort & QDir::DirsFirst) == QDir::DirsFirst;
}

bool VFile::isSortCaseInsensitive(const QDir::SortFlags &sort)
{
    return (sort & QDir::IgnoreCase) == QDir::IgnoreCase;
}

// DefaultView is 0, and a mask of 0 would match whatever it is given, so the answer is true
// without looking at the view.
bool VFile::isDefaultView(const FileView &view)
{
    Q_UNUSED(view)
    return true;
}

bool VFile::isSimpleView(const FileView &view)
{
    return (view & SimpleView) == SimpleView;
}

bool VFile::isDetailView(const FileView &view)
{
    return (view & DetailView) == DetailView;
}

bool VFile::isSeparateDirs(const FileView &view)
{
    return (view & SeparateDirs) == SeparateDirs;
}

bool VFile::isPreviewContents(const FileView &view)
{
    return (view & PreviewContents) == PreviewContents;
}

bool VFile::isPreviewInfo(const FileView &view)
{
    return (view & PreviewInfo) == PreviewInfo;
}

bool VFile::isTreeView(const FileView &view)
{
    return (view & TreeView) == TreeView;
}

bool VFile::isDetailTreeView(const FileView &view)
{
    return (view & DetailTreeView) == DetailTreeView;
}
