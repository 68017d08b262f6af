/*
    What a file chooser may pick, and tests of file-view and sort flags.
*/
#ifndef VFILE_H
#define VFILE_H

#include "vexawidgets_export.h"

#include <QDir>
#include <QObject>

namespace VFile {
// Gives the namespace a meta-object, which Q_FLAG_NS needs to register Modes.
Q_NAMESPACE_EXPORT(VEXAWIDGETS_EXPORT)

/// What a URL requester lets the user pick.
enum Mode
{
    // The modes are single bits and can be combined: File with LocalOnly is 1 + 16 = 17.
    File = 1,
    Directory = 2,
    Files = 4,
    ExistingOnly = 8,
    LocalOnly = 16,
    ModeMax = 65536,
};
Q_DECLARE_FLAGS(Modes, Mode)
Q_FLAG_NS(Modes)

enum FileView
{
    // DefaultView is the absence of bits. The views after it are single bits, so DetailView with
    // PreviewContents makes 10, and the tests for both hold. There is no flags type for this enum,
    // so a combined value has to be cast back to FileView.
    DefaultView = 0,
    SimpleView = 1,
    DetailView = 2,
    SeparateDirs = 4,
    PreviewContents = 8,
    PreviewInfo = 16,
    TreeView = 32,
    DetailTreeView = 64,
    FileViewMax = 65536,
};

VEXAWIDGETS_EXPORT bool isSortByName(const QDir::SortFlags &sort);
VEXAWIDGETS_EXPORT bool isSortBySize(const QDir::SortFlags &sort);
VEXAWIDGETS_EXPORT bool isSortByDate(const QDir::SortFlags &sort);
VEXAWIDGETS_EXPORT bool isSortByType(const QDir::SortFlags &sort);
VEXAWIDGETS_EXPORT bool isSortDirsFirst(const QDir::SortFlags &sort);
VEXAWIDGETS_EXPORT bool isSortCaseInsensitive(const QDir::SortFlags &sort);

VEXAWIDGETS_EXPORT bool isDefaultView(const FileView &view);
VEXAWIDGETS_EXPORT bool isSimpleView(const FileView &view);
VEXAWIDGETS_EXPORT bool isDetailView(const FileView &view);
VEXAWIDGETS_EXPORT bool isSeparateDirs(const FileView &view);
VEXAWIDGETS_EXPORT bool isPreviewContents(const FileView &view);
VEXAWIDGETS_EXPORT bool isPreviewInfo(const FileView &view);
VEXAWIDGETS_EXPORT bool isTreeView(const FileView &view);
VEXAWIDGETS_EXPORT bool isDetailTreeView(const FileView &view);
} // namespace VFile

// Makes joining two VFile::Mode values with | give a Modes instead of a plain int.
Q_DECLARE_OPERATORS_FOR_FLAGS(VFile::Modes)

#endif
