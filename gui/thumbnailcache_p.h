/*
    The shared per-user thumbnail cache: size classes, folders, keys, file
    names, the validity of a stored thumbnail and its writing.
*/
#ifndef VEXA_THUMBNAILCACHE_P_H
#define VEXA_THUMBNAILCACHE_P_H

#include "vexagui_export.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Vexa {
namespace ThumbnailCache {
/// The prefix of the "Software" text of thumbnails written here.
inline constexpr QLatin1StringView softwarePrefix { "Brenvo Thumbnail Generator" };

/// The writable generic cache location followed by "/thumbnails/".
VEXAGUI_TESTS_EXPORT QString thumbnailRoot();
/// 128, 256, 512 or 1024: the smallest class that holds the larger side of the request.
VEXAGUI_TESTS_EXPORT int sizeClass(int width, int height);
/**
 * The folder name for @p sizeClass at @p devicePixelRatio: the first class
 * of "normal", "large", "x-large", "xx-large" whose size holds the class in
 * device pixels, or empty (the thumbnail root itself) when none does.
 */
VEXAGUI_TESTS_EXPORT QString folderName(int sizeClass, qreal devicePixelRatio);
/**
 * Makes @p folder (with the folders up to it) when it is missing. The
 * folders it makes from @p root on, and those that already exist there and
 * belong to the user, are made private (mode 0700): the cache shows which
 * files the user looked at. False when the folder cannot be made.
 */
VEXAGUI_TESTS_EXPORT bool prepareFolder(const QString &root, const QString &folder);
/// The MD5 of @p cacheKey as 32 lower-case hexadecimal digits followed by ".png".
VEXAGUI_TESTS_EXPORT QString fileName(const QByteArray &cacheKey);
/**
 * Whether a thumbnail whose "Software" text is @p software is older than
 * the plug-in version @p pluginVersion. Texts of other generators, and an
 * empty plug-in version, are never outdated.
 */
VEXAGUI_TESTS_EXPORT bool isOutdated(const QString &software, const QString &pluginVersion);
/**
 * Whether @p thumbnail, as read from the cache, still shows the file of
 * @p cacheKey with modification time @p mtime and size @p size, made by a
 * plug-in of version @p pluginVersion.
 */
VEXAGUI_TESTS_EXPORT bool isValid(const QImage &thumbnail, const QByteArray &cacheKey, qint64 mtime, quint64 size, const QString &pluginVersion);
/// The "Software" text for a plug-in's display name and version.
VEXAGUI_TESTS_EXPORT QString softwareText(const QString &pluginName, const QString &pluginVersion);
/**
 * Writes @p thumbnail with its text entries to @p filePath through a save
 * file, readable by the user only. False on any failure, which leaves no file.
 */
VEXAGUI_TESTS_EXPORT bool store(
    QImage thumbnail, const QString &filePath, const QByteArray &cacheKey, qint64 mtime, quint64 size, const QString &mimeType, const QString &software);
} // namespace ThumbnailCache
} // namespace Vexa

#endif
