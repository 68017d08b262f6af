/*
 * Converts file names with a stateful Qt decoder and encoder and checks each result by converting
 * it back. If the way back does not give the input, both converters are reset and that one name is
 * converted as Latin-1. The URL functions cut out a decoded path or file name and pass it to the
 * QString overload of encode().
 */
#include "vremoteencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

class VRemoteEncodingPrivate
{
public:
    // Conversions are logically const for callers but advance the state.
    mutable QStringDecoder decoder;
    mutable QStringEncoder encoder;
};

VRemoteEncoding::VRemoteEncoding(const char *name)
    : d(std::make_unique<VRemoteEncodingPrivate>())
{
    setEncoding(name);
}

VRemoteEncoding::~VRemoteEncoding() = default;

void VRemoteEncoding::setEncoding(const char *name)
{
    // A null name yields an invalid converter and so takes the same UTF-8 fallback as an unknown
    // one. Assigning new converters also drops any state left in the old ones.
    d->decoder = name ? QStringDecoder(name) : QStringDecoder();
    if (!d->decoder.isValid()) {
        d->decoder = QStringDecoder(QStringConverter::Utf8);
    }
    d->encoder = name ? QStringEncoder(name) : QStringEncoder();
    if (!d->encoder.isValid()) {
        d->encoder = QStringEncoder(QStringConverter::Utf8);
    }
}

const char *VRemoteEncoding::encoding() const
{
    return d->decoder.name();
}

// With UTF-8, the single byte 0xE9 is an unfinished sequence; converting back does not return it,
// so the result is the Latin-1 reading "é".
QString VRemoteEncoding::decode(const QByteArray &name) const
{
    QString result = d->decoder.decode(name);
    const QByteArray back = d->encoder.encode(result);
    if (back != name) {
        // Each call is a whole name: a half sequence left behind by a name
        // that did not fit must not leak into the next one.
        d->decoder.resetState();
        d->encoder.resetState();
        return QString::fromLatin1(name);
    }
    return result;
}

QByteArray VRemoteEncoding::encode(const QString &name) const
{
    QByteArray result = d->encoder.encode(name);
    const QString back = d->decoder.decode(result);
    if (back != name) {
        d->decoder.resetState();
        d->encoder.resetState();
        return name.toLatin1();
    }
    return result;
}

QByteArray VRemoteEncoding::encode(const QUrl &url) const
{
    return encode(url.path(QUrl::FullyDecoded));
}

// "/srv/pub/" gives "/srv/" with @p ignoreTrailingSlash and "/srv/pub/" without it. The root "/"
// is never shortened, and a path without any '/' gives an empty result, since lastIndexOf()
// returns -1 and the path is cut to length 0.
QByteArray VRemoteEncoding::directory(const QUrl &url, bool ignoreTrailingSlash) const
{
    QString path = url.path(QUrl::FullyDecoded);
    if (ignoreTrailingSlash && path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    path.truncate(slash + 1);
    return encode(path);
}

QByteArray VRemoteEncoding::fileName(const QUrl &url) const
{
    return encode(url.fileName(QUrl::FullyDecoded));
}

void VRemoteEncoding::virtual_hook(int id, void *data)
{
    Q_UNUSED(id)
    Q_UNUSED(data)
}
