/*
    File names in the character set of a remote server.
*/
#ifndef VREMOTEENCODING_H
#define VREMOTEENCODING_H

#include "vexacore_export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

class VRemoteEncodingPrivate;

/**
 * Converts file names between a server's character set and QString. Names
 * that do not survive a round trip through the character set are taken as
 * Latin-1 instead, so that every byte sequence maps to some text and back.
 *
 * The converters keep their state between calls: one object serves one
 * thread at a time.
 */
class VEXACORE_EXPORT VRemoteEncoding
{
public:
    /// @p name is a character set name as Qt knows it; null or unknown means UTF-8.
    explicit VRemoteEncoding(const char *name = nullptr);
    virtual ~VRemoteEncoding();

    /// Bytes from the server to text.
    QString decode(const QByteArray &name) const;
    /// Text to bytes for the server.
    QByteArray encode(const QString &name) const;
    /// The URL's decoded path for the server.
    QByteArray encode(const QUrl &url) const;
    /// The URL's folder path (with its trailing '/'); with @p ignoreTrailingSlash a path ending in '/' names the folder itself.
    QByteArray directory(const QUrl &url, bool ignoreTrailingSlash = true) const;
    /// The URL's decoded file name for the server.
    QByteArray fileName(const QUrl &url) const;

    /// The character set in use, as Qt names it.
    const char *encoding() const;
    void setEncoding(const char *name);

protected:
    virtual void virtual_hook(int id, void *data);

private:
    Q_DISABLE_COPY(VRemoteEncoding)
    std::unique_ptr<VRemoteEncodingPrivate> const d;
};

#endif
