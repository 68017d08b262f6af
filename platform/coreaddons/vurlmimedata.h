/*
    URL lists in drag-and-drop and clipboard data.
*/
#ifndef VURLMIMEDATA_H
#define VURLMIMEDATA_H

#include "vcoreaddons_export.h"

#include <QList>
#include <QStringList>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QMimeData;
QT_END_NAMESPACE

/**
 * A URL list travels in two formats: "application/x-vexa6-urilist" holds
 * the URLs as the application knows them, "text/uri-list" their local
 * counterparts where there are some, for programs that only read local
 * files. Both are plain URI lists (RFC 2483).
 */
namespace VUrlMimeData {
enum DecodeOption
{
    /// Read the application's URLs first, the local ones when there are none.
    PreferVexaUrls = 0,
    /// Read the local URLs first.
    PreferLocalUrls = 1,
};
Q_DECLARE_FLAGS(DecodeOptions, DecodeOption)

/// Puts @p urls into @p mimeData in both formats.
VCOREADDONS_EXPORT void setUrls(const QList<QUrl> &urls, QMimeData *mimeData);
/// Puts @p urls in the application's format and @p mostLocalUrls in "text/uri-list".
VCOREADDONS_EXPORT void setUrls(const QList<QUrl> &urls, const QList<QUrl> &mostLocalUrls, QMimeData *mimeData);
/// The formats a URL list is written in, the application's first.
VCOREADDONS_EXPORT QStringList mimeDataTypes();
/// The URL list of @p mimeData, empty when it holds none.
VCOREADDONS_EXPORT QList<QUrl> urlsFromMimeData(const QMimeData *mimeData, DecodeOptions decodeOptions = PreferVexaUrls);
} // namespace VUrlMimeData

Q_DECLARE_OPERATORS_FOR_FLAGS(VUrlMimeData::DecodeOptions)

#endif
