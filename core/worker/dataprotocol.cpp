/*
 * Splits a data: URL into header and data and answers for it through the reply queue inherited
 * from DataWorker. parseDataHeader() walks the percent-decoded path once and notes the media type,
 * the attributes and where the data starts. get() cuts the data off at that offset, decodes it and
 * queues the replies in the order receivers see them, while mimetype() needs the media type alone.
 * No signal is emitted from here directly.
 */
#include "dataprotocol_p.h"

#include <QStringDecoder>

namespace Vexa {
namespace {
// Returns the buffer's size when no stop character is found, so callers can use the result as an
// end position without a separate check.
qsizetype findAny(const QByteArray &buffer, qsizetype from, const char *stops)
{
    const qsizetype size = buffer.size();
    for (qsizetype i = from; i < size; ++i) {
        for (const char *stop = stops; *stop; ++stop) {
            if (buffer.at(i) == *stop) {
                return i;
            }
        }
    }
    return size;
}

qsizetype skipBlanks(const QByteArray &buffer, qsizetype from)
{
    while (from < buffer.size() && (buffer.at(from) == ' ' || buffer.at(from) == '\t')) {
        ++from;
    }
    return from;
}

QString latin1Trimmed(const QByteArray &buffer, qsizetype from, qsizetype to)
{
    return QString::fromLatin1(buffer.constData() + from, to - from).trimmed();
}
} // namespace

// For "text/html;charset=utf-8,hi" the media type ends at 9, the attribute name at 17 and the
// value at 23; the comma there puts dataOffset at 24. An empty path leaves all defaults.
DataHeader parseDataHeader(const QUrl &url, bool mimeOnly)
{
    DataHeader header;
    header.url = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QByteArray &raw = header.url;
    const qsizetype size = raw.size();
    if (size == 0) {
        return header;
    }

    qsizetype pos = findAny(raw, 0, ",;");
    const QString mediaType = latin1Trimmed(raw, 0, pos);
    // A header such as ";base64," names no type and keeps the default text/plain.
    if (!mediaType.isEmpty()) {
        header.mediaType = mediaType;
    }
    header.dataOffset = pos;
    if (mimeOnly || pos >= size) {
        return header;
    }

    const char stop = raw.at(pos++);
    header.dataOffset = pos;
    if (stop == ',') {
        return header;
    }

    bool dataBegins = false;
    while (!dataBegins && pos < size) {
        const qsizetype attributeEnd = findAny(raw, pos, ",;=");
        const QString attribute = latin1Trimmed(raw, pos, attributeEnd);
        pos = attributeEnd;

        if (pos >= size || raw.at(pos) != '=') {
            // A word without "=" matters only if it is exactly "base64"; others are dropped.
            if (attribute == QLatin1String("base64")) {
                header.isBase64 = true;
            }
        } else {
            pos = skipBlanks(raw, pos + 1);
            if (pos >= size) {
                header.dataOffset = pos;
                return header;
            }
            QString value;
            if (raw.at(pos) == '"') {
                QByteArray quoted;
                ++pos;
                while (pos < size && raw.at(pos) != '"') {
                    // A backslash makes the next character literal, so an escaped quote does not
                    // end the value.
                    if (raw.at(pos) == '\\' && pos + 1 < size) {
                        ++pos;
                    }
                    quoted += raw.at(pos);
                    ++pos;
                }
                if (pos < size) {
                    ++pos;
                }
                pos = skipBlanks(raw, pos);
                value = QString::fromLatin1(quoted);
            } else {
                const qsizetype valueEnd = findAny(raw, pos, ",;");
                value = latin1Trimmed(raw, pos, valueEnd);
                pos = valueEnd;
            }
            header.attributes.insert(attribute.toLower(), value);
        }

        if (pos < size && raw.at(pos) == ',') {
            dataBegins = true;
        }
        // This also steps on when the header ran to the end without a comma, so dataOffset can
        // become size + 1. get() clamps it before cutting.
        ++pos;
    }
    header.dataOffset = pos;
    return header;
}

DataProtocol::DataProtocol(QObject *parent)
    : DataWorker(parent)
{
}

DataProtocol::~DataProtocol() = default;

void DataProtocol::get(const QUrl &url)
{
    const DataHeader header = parseDataHeader(url, false);
    const QByteArray raw = header.url.mid(std::min(header.dataOffset, header.url.size()));

    QByteArray output;
    if (header.isBase64) {
        output = QByteArray::fromBase64(raw);
    } else {
        const QByteArray charset = header.attributes.value(QStringLiteral("charset")).toLatin1();
        QStringDecoder decoder(charset.constData());
        // Text in a known charset is delivered as UTF-8; with an unknown charset the bytes pass
        // through unchanged.
        if (decoder.isValid()) {
            output = QString(decoder(raw)).toUtf8();
        } else {
            output = raw;
        }
    }

    queueMimeType(header.mediaType);
    queueTotalSize(filesize_t(output.size()));
    queueMetaData(header.attributes);
    queueData(output);
    // The end of the data waits for resume() when the receiver suspended us on the way.
    queueData(QByteArray(), Delivery::WithPreviousUnlessSuspended);
    queueFinished();
}

void DataProtocol::mimetype(const QUrl &url)
{
    queueMimeType(parseDataHeader(url, true).mediaType);
    // The end leaves on the same turn as the media type, unlike in get(), where it takes its own.
    queueFinished(Delivery::WithPrevious);
}
} // namespace Vexa
