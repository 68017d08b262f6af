/*
    A job that shows URLs in the file manager.
*/
#ifndef OPENFILEMANAGERWINDOWJOB_H
#define OPENFILEMANAGERWINDOWJOB_H

#include "vexagui_export.h"
#include "vjob.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>

namespace Vexa {
class OpenFileManagerWindowJobPrivate;

/**
 * Opens the folder of the first URL with the preferred application for
 * folders. Ends with error 100 (from the event loop) when there are no
 * URLs, 101 when the folder could not be opened.
 */
class VEXAGUI_EXPORT OpenFileManagerWindowJob : public VJob
{
    Q_OBJECT

public:
    explicit OpenFileManagerWindowJob(QObject *parent = nullptr);
    ~OpenFileManagerWindowJob() override;

    void setHighlightUrls(const QList<QUrl> &urls);
    QList<QUrl> highlightUrls() const;
    void setStartupId(const QByteArray &startupId);
    QByteArray startupId() const;

    void start() override;

private:
    friend class OpenFileManagerWindowJobPrivate;
    std::unique_ptr<OpenFileManagerWindowJobPrivate> const d;
};

/// Starts and returns a job that shows @p urls in the file manager.
VEXAGUI_EXPORT OpenFileManagerWindowJob *highlightInFileManager(const QList<QUrl> &urls, const QByteArray &asn = QByteArray());
} // namespace Vexa

#endif
