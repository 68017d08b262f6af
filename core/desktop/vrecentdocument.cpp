#include "vrecentdocument.h"

#include "vexacoredebug_p.h"

#include "vconfiggroup.h"
#include "vservice.h"
#include "vsharedconfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <unistd.h>

namespace {
const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString metadataOwner = QStringLiteral("http://freedesktop.org");

constexpr int lockWaitMs = 100;
// A file more than this over our maximum was filled by a program with a larger
// one: its bookmarks are not ours to drop.
constexpr int maxEntriesOverTrimmed = 10;

const char *const groupTexts[] = { "Development", "Office", "Database", "Email", "Presentation", "Spreadsheet", "WordProcessor", "Graphics", "TextEditor",
    "Viewer", "Archive", "Multimedia", "Audio", "Video", "Photo", "Application" };

struct Settings
{
    bool useRecent;
    int maxEntries;
    bool ignoreHidden;
};

Settings readSettings()
{
    const VConfigGroup group(VSharedConfig::openConfig(), "RecentDocuments");
    return Settings { group.readEntry("UseRecent", true), group.readEntry("MaxEntries", 300), group.readEntry("IgnoreHidden", true) };
}

QString timestamp(const QDateTime &utc)
{
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1String("000Z");
}

QDateTime parseTime(const QString &text)
{
    if (text.isEmpty()) {
        return QDateTime();
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        // Microseconds: Qt reads at most milliseconds.
        static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
        QString shortened = text;
        shortened.replace(fraction, QStringLiteral("\\1"));
        time = QDateTime::fromString(shortened, Qt::ISODateWithMs);
    }
    return time;
}

QString recentDocumentFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/recently-used.xbel");
}

bool isHiddenHref(const QString &href)
{
    return href.contains(QLatin1String("/."));
}

void lockFor(QLockFile &lock)
{
    // QLockFile breaks a lock whose owner died; a live owner's lock is never taken away, however old.
    lock.setStaleLockTime(0);
}

// The name this program is known by in the file.
QString runningApplication()
{
    const QString desktopFileName = QCoreApplication::instance() ? QCoreApplication::instance()->property("desktopFileName").toString() : QString();
    return desktopFileName.isEmpty() ? QCoreApplication::applicationName() : desktopFileName;
}

QString execFor(const QUrl &url, const QString &desktopEntryName)
{
    const QLatin1String code = url.isLocalFile() ? QLatin1String(" %f") : QLatin1String(" %u");
    if (const VService::Ptr service = VService::serviceByDesktopName(desktopEntryName)) {
        QString exec = service->exec();
        exec.replace(QLatin1String(" %U"), QLatin1String(" %u"));
        exec.replace(QLatin1String(" %F"), QLatin1String(" %f"));
        if (!exec.contains(QLatin1String(" %u")) && !exec.contains(QLatin1String(" %f"))) {
            exec += code;
        }
        return exec;
    }
    return QCoreApplication::applicationName() + code;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters XML cannot hold at all are left out: no reader would take the file back otherwise.
QString escaped(QStringView text, bool attribute)
{
    QString result;
    result.reserve(text.size());
    const QList<uint> ucs4 = text.toUcs4();
    for (const uint c : ucs4) {
        switch (c) {
        case '&':
            result += QLatin1String("&amp;");
            break;
        case '<':
            result += QLatin1String("&lt;");
            break;
        case '>':
            result += QLatin1String("&gt;");
            break;
        case '"':
            result += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\t':
        case '\n':
        case '\r':
            if (attribute) {
                result += QLatin1String("&#") + QString::number(c) + u';';
            } else {
                result += QChar(c);
            }
            break;
        default:
            if (isXmlChar(c)) {
                result += QStringView(QChar::fromUcs4(c));
            }
        }
    }
    return result;
}

QString attributeText(QStringView name, QStringView value)
{
    return u' ' + name.toString() + QLatin1String("=\"") + escaped(value, true) + u'"';
}

QString startTag(QStringView qualifiedName, const QXmlStreamNamespaceDeclarations &namespaces, const QXmlStreamAttributes &attributes, bool selfClosing)
{
    QString tag = u'<' + qualifiedName.toString();
    for (const QXmlStreamNamespaceDeclaration &declaration : namespaces) {
        tag += attributeText(
            declaration.prefix().isEmpty() ? QStringLiteral("xmlns") : QLatin1String("xmlns:") + declaration.prefix(), declaration.namespaceUri());
    }
    for (const QXmlStreamAttribute &attribute : attributes) {
        tag += attributeText(attribute.qualifiedName(), attribute.value());
    }
    return tag + (selfClosing ? QLatin1String("/>") : QLatin1String(">"));
}

// The attributes the element's tag holds. Defaults come from the document type, which is kept: writing them would add what the file
// never said. (Only the reader's attributes tell whether they are defaults: the constructor from name and value leaves it unset.)
QXmlStreamAttributes specified(const QXmlStreamAttributes &attributes)
{
    QXmlStreamAttributes result;
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (!attribute.isDefault()) {
            result.append(attribute);
        }
    }
    return result;
}

// The attributes in their order without the replaced ones, then the replaced ones with their new values.
QXmlStreamAttributes replaced(const QXmlStreamAttributes &attributes, std::initializer_list<std::pair<QLatin1String, QString>> replacements)
{
    QXmlStreamAttributes result;
    for (const QXmlStreamAttribute &attribute : specified(attributes)) {
        const bool isReplaced = std::any_of(
            replacements.begin(), replacements.end(), [&attribute](const auto &replacement) { return attribute.qualifiedName() == replacement.first; });
        if (!isReplaced) {
            result.append(attribute);
        }
    }
    for (const auto &[name, value] : replacements) {
        result.append(QString(name), value);
    }
    return result;
}

bool isBookmark(const QXmlStreamReader &xml)
{
    return xml.qualifiedName() == u"bookmark" || (xml.name() == u"bookmark" && xml.namespaceUri().isEmpty());
}

// Deeper than any bookmark file needs (a bookmark is five levels deep), shallow enough that no pass over it grows without bound.
constexpr int maximumDepth = 256;
// Longer indentation than this is not copied into the application element added before it.
constexpr qsizetype maximumIndentation = 256;

qint64 readAt(int fd, char *data, qint64 size, qint64 position)
{
    for (;;) {
        const ssize_t got = ::pread(fd, data, size_t(size), off_t(position));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

/*
 * Streams an XBEL file: tokens come from QXmlStreamReader, and the bytes between
 * them are copied from the file as they are, so that what this writer does not
 * understand (foreign elements, entity references, layout) stays byte for byte
 * and nothing but the reader's current token is ever held in memory.
 *
 * The reader counts UTF-16 units of the decoded text and reports the end of each
 * token, where a text token already includes the '<' that ends it; a forward scan
 * of the UTF-8 bytes turns those offsets into file positions.
 */
class XbelStream
{
public:
    explicit XbelStream(QFile &file)
        : m_fd(file.handle())
        , m_reader(&file)
    {
        uchar head[4] = {};
        const qint64 got = readAt(m_fd, reinterpret_cast<char *>(head), sizeof head, 0);
        if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
            m_mapByte = 3; // the reader does not count the byte order mark
        }
        // UTF-16 or UTF-32, by its byte order mark or the zero bytes of its first '<': such bytes cannot go into a UTF-8 file.
        const bool wideMark = got >= 2 && ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0xFF && head[1] == 0xFE));
        m_notUtf8 = wideMark || std::find(head, head + std::max<qint64>(got, 0), 0) != head + std::max<qint64>(got, 0);
    }

    QXmlStreamReader &reader()
    {
        return m_reader;
    }

    QXmlStreamReader::TokenType next()
    {
        if (m_reader.hasError()) {
            return QXmlStreamReader::Invalid; // where it stopped stays the current token
        }
        const bool wasIndentation = m_reader.tokenType() == QXmlStreamReader::Characters && m_reader.isWhitespace() && !m_reader.isCDATA();
        m_indentationStart = wasIndentation ? m_tokenStart : -1;
        m_indentation = wasIndentation && m_reader.text().size() <= maximumIndentation ? m_reader.text().toString() : QString();
        if (m_notUtf8) {
            m_reader.raiseError(QStringLiteral("The file is not encoded in UTF-8."));
            return QXmlStreamReader::Invalid;
        }
        const qint64 previousEnd = m_tokenEnd;
        const int previousLast = m_lastByte;
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        mapTo(m_reader.characterOffset());
        m_tokenEnd = m_mapByte;
        m_tokenStart = previousLast == '<' ? previousEnd - 1 : previousEnd;
        switch (token) {
        case QXmlStreamReader::StartDocument: {
            const QStringView encoding = m_reader.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0
                && encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0) {
                m_notUtf8 = true;
                m_reader.raiseError(QStringLiteral("The file is not encoded in UTF-8."));
                return QXmlStreamReader::Invalid;
            }
            break;
        }
        case QXmlStreamReader::StartElement:
            if (m_names.size() >= maximumDepth) {
                m_reader.raiseError(QStringLiteral("Elements are nested more than %1 deep.").arg(maximumDepth));
                return QXmlStreamReader::Invalid;
            }
            m_names.append(m_reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::EndElement:
            if (!m_names.isEmpty()) {
                m_names.removeLast();
            }
            break;
        default:
            break;
        }
        return token;
    }

    bool hasError() const
    {
        return m_reader.hasError();
    }

    // Only a file cut short has a sound way on: what comes before the cut is whole, and nothing after it can be lost.
    bool wasCutShort() const
    {
        return m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    }

    int depth() const
    {
        return int(m_names.size());
    }

    // Where the current token's markup begins in the file, and where it ends.
    qint64 tokenStart() const
    {
        return m_tokenStart;
    }
    qint64 tokenEnd() const
    {
        return m_tokenEnd;
    }

    // Where the indentation before the current token begins, or -1 when none comes before it.
    qint64 indentationStart() const
    {
        return m_indentationStart;
    }
    QString indentation() const
    {
        return m_indentation;
    }

    // The current element is a tag of its own in the file, not one that an entity reference expanded into.
    bool isOwnTag() const
    {
        return peek(m_tokenStart) == '<' && peek(m_tokenEnd - 1) == '>';
    }

    bool isSelfClosing() const
    {
        return peek(m_tokenEnd - 2) == '/';
    }

    // The first occurrence of @p needle at or after @p from, before @p to; -1 when there is none.
    qint64 find(qint64 from, qint64 to, QByteArrayView needle)
    {
        constexpr qint64 window = 64 * 1024;
        QByteArray data(window + needle.size(), Qt::Uninitialized);
        for (qint64 position = std::max<qint64>(0, from); position < to; position += window) {
            const qint64 got = readAt(m_fd, data.data(), std::min<qint64>(data.size(), to - position), position);
            if (got <= 0) {
                return -1;
            }
            const qsizetype index = QByteArrayView(data.constData(), got).indexOf(needle);
            if (index >= 0) {
                return position + index;
            }
        }
        return -1;
    }

    void setOutput(QIODevice *out, qint64 from)
    {
        m_out = out;
        m_cursor = from;
    }

    // Writes the file's bytes from the cursor up to @p position.
    void copyTo(qint64 position)
    {
        QByteArray data;
        while (m_cursor < position && m_writeOk) {
            data.resize(std::min<qint64>(position - m_cursor, 256 * 1024));
            const qint64 got = readAt(m_fd, data.data(), data.size(), m_cursor);
            if (got <= 0) {
                m_writeOk = false;
                break;
            }
            write(QByteArrayView(data.constData(), got));
            m_cursor += got;
        }
    }

    void skipTo(qint64 position)
    {
        m_cursor = position;
    }

    void write(QByteArrayView data)
    {
        if (m_writeOk && !data.isEmpty()) {
            m_writeOk = m_out->write(data.data(), data.size()) == data.size();
            m_lastWritten = data.back();
        }
    }
    void write(const QString &text)
    {
        write(QByteArrayView(text.toUtf8()));
    }

    bool writeOk() const
    {
        return m_writeOk;
    }

    bool atLineStart() const
    {
        return m_lastWritten == '\n';
    }

    // Leaves the current element out of the copy, with the indentation before it.
    void dropElement()
    {
        copyTo(m_indentationStart >= 0 ? m_indentationStart : m_tokenStart);
        const int depth = this->depth();
        while (this->depth() >= depth && !hasError()) {
            next();
        }
        if (hasError()) {
            m_droppedAtCut = depth; // nothing of it is copied, and it is not closed
            skipTo(m_tokenStart);
        } else {
            skipTo(m_tokenEnd);
        }
    }

    // After a cut: the elements still open, innermost first, without the one being dropped when the cut fell inside it.
    QStringList openElements() const
    {
        QStringList open = m_droppedAtCut > 0 ? m_names.mid(0, m_droppedAtCut - 1) : m_names;
        std::reverse(open.begin(), open.end());
        return open;
    }

private:
    // A byte near the current token: usually still in the scan's buffer, which it must not move.
    int peek(qint64 position) const
    {
        if (position >= m_bufferStart && position < m_bufferStart + m_buffer.size()) {
            return uchar(m_buffer.at(position - m_bufferStart));
        }
        char byte = 0;
        return position >= 0 && readAt(m_fd, &byte, 1, position) == 1 ? uchar(byte) : -1;
    }

    int byteAt(qint64 position)
    {
        if (position < 0) {
            return -1;
        }
        if (position < m_bufferStart || position >= m_bufferStart + m_buffer.size()) {
            m_buffer.resize(64 * 1024);
            const qint64 got = readAt(m_fd, m_buffer.data(), m_buffer.size(), position);
            m_buffer.resize(std::max<qint64>(got, 0));
            m_bufferStart = position;
            if (got <= 0) {
                return -1;
            }
        }
        return uchar(m_buffer.at(position - m_bufferStart));
    }

    // Moves the byte position forward to just after the UTF-16 unit @p offset - 1.
    void mapTo(qint64 offset)
    {
        for (;;) {
            const int byte = byteAt(m_mapByte);
            if (byte < 0) {
                return;
            }
            if ((byte & 0xC0) == 0x80) {
                ++m_mapByte; // the rest of a character already counted
                continue;
            }
            if (m_mapChar >= offset) {
                return;
            }
            m_mapChar += byte >= 0xF0 ? 2 : 1; // four bytes make a surrogate pair
            m_lastByte = byte;
            ++m_mapByte;
        }
    }

    int m_fd;
    QXmlStreamReader m_reader;
    bool m_notUtf8 = false;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_mapChar = 0;
    qint64 m_mapByte = 0;
    int m_lastByte = -1;
    qint64 m_tokenStart = 0;
    qint64 m_tokenEnd = 0;
    qint64 m_indentationStart = -1;
    QString m_indentation;
    QStringList m_names;
    int m_droppedAtCut = 0;
    QIODevice *m_out = nullptr;
    qint64 m_cursor = 0;
    bool m_writeOk = true;
    char m_lastWritten = 0;
};

void warnUnreadable(const QXmlStreamReader &xml)
{
    qCWarning(VEXA_CORE) << "The recently-used.xbel cannot be read, leaving it as it is:" << xml.errorString() << "at line" << xml.lineNumber();
}

struct Entry
{
    QUrl url;
    QString href;
    QString application;
    QString now;
    QList<VRecentDocument::RecentDocumentGroup> groups;
};

QString newApplication(const Entry &entry)
{
    return QLatin1String("<bookmark:application") + attributeText(u"name", entry.application) + attributeText(u"exec", execFor(entry.url, entry.application))
        + attributeText(u"modified", entry.now) + attributeText(u"count", u"1") + QLatin1String("/>");
}

QString newBookmark(const Entry &entry)
{
    const QMimeType mimeType = QMimeDatabase().mimeTypeForUrl(entry.url);
    // Without a MIME database the type has no name; readers of the file need one.
    const QString mimeName = mimeType.isValid() && !mimeType.name().isEmpty() ? mimeType.name() : QStringLiteral("application/octet-stream");
    QStringList groupNames;
    for (const VRecentDocument::RecentDocumentGroup group : entry.groups) {
        if (int(group) >= 0 && int(group) < int(std::size(groupTexts))) {
            groupNames.append(QLatin1String(groupTexts[group]));
        }
    }
    if (entry.groups.isEmpty()) {
        if (mimeName.startsWith(QLatin1String("image/"))) {
            groupNames.append(QStringLiteral("Graphics"));
        } else if (mimeName.startsWith(QLatin1String("video/"))) {
            groupNames.append(QStringLiteral("Video"));
        } else if (mimeName.startsWith(QLatin1String("audio/"))) {
            groupNames.append(QStringLiteral("Audio"));
        }
    }
    QString text = QLatin1String("  <bookmark") + attributeText(u"href", entry.href) + attributeText(u"added", entry.now)
        + attributeText(u"modified", entry.now) + attributeText(u"visited", entry.now) + QLatin1String(">\n    <info>\n      <metadata")
        + attributeText(u"owner", metadataOwner) + QLatin1String(">\n        <mime:mime-type") + attributeText(u"type", mimeName) + QLatin1String("/>\n");
    if (!groupNames.isEmpty()) {
        text += QLatin1String("        <bookmark:groups>\n");
        for (const QString &name : std::as_const(groupNames)) {
            text += QLatin1String("          <bookmark:group>") + escaped(name, false) + QLatin1String("</bookmark:group>\n");
        }
        text += QLatin1String("        </bookmark:groups>\n");
    }
    return text + QLatin1String("        <bookmark:applications>\n          ") + newApplication(entry)
        + QLatin1String("\n        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n");
}

// What the old file holds, read up to its root element.
struct OldContent
{
    enum State
    {
        None, // nothing worth keeping: start over
        Xbel, // the reader stands on the root element
        Untouchable, // cannot be read or understood: leave the file alone
    } state
        = None;
    qint64 doctypeStart = -1;
    qint64 doctypeEnd = -1;
    QXmlStreamNamespaceDeclarations namespaces;
    QXmlStreamAttributes attributes;
};

OldContent readProlog(XbelStream &in)
{
    OldContent old;
    QXmlStreamReader &xml = in.reader();
    for (;;) {
        const QXmlStreamReader::TokenType token = in.next();
        if (in.hasError()) {
            if (in.wasCutShort()) {
                return old; // no element began: nothing to lose
            }
            warnUnreadable(xml);
            old.state = OldContent::Untouchable;
            return old;
        }
        if (token == QXmlStreamReader::DTD) {
            // Kept with the file: the entities and defaults it declares are what copied references mean.
            old.doctypeStart = in.find(in.tokenStart() - 2, in.tokenEnd(), "<!DOCTYPE");
            old.doctypeEnd = in.tokenEnd();
            if (old.doctypeStart < 0) {
                xml.raiseError(QStringLiteral("The document type declaration cannot be found."));
                warnUnreadable(xml);
                old.state = OldContent::Untouchable;
                return old;
            }
        } else if (token == QXmlStreamReader::StartElement) {
            break;
        }
    }
    if (xml.name() != u"xbel") {
        qCDebug(VEXA_CORE) << "The recently-used.xbel is not an XBEL file, overwriting.";
        return old;
    }
    const QStringView version = xml.attributes().value(QLatin1String("version"));
    if (!version.isEmpty() && version != u"1.0") {
        qCDebug(VEXA_CORE).noquote() << QLatin1String("The recently-used.xbel is not an XBEL version 1.0 file but has version: ") + version.toString()
                + QLatin1String(", overwriting.");
    }
    for (const QXmlStreamNamespaceDeclaration &declaration : xml.namespaceDeclarations()) {
        const bool ours = declaration.prefix() == u"bookmark" || declaration.prefix() == u"mime";
        if (ours && declaration.namespaceUri() != (declaration.prefix() == u"bookmark" ? bookmarkNamespace : mimeNamespace)) {
            // Copied elements keep their prefixes: bound to our namespaces they would change meaning.
            qCWarning(VEXA_CORE) << "The recently-used.xbel binds" << declaration.prefix() << "to another namespace, leaving it as it is";
            old.state = OldContent::Untouchable;
            return old;
        }
        if (!ours) {
            old.namespaces.append(declaration);
        }
    }
    for (const QXmlStreamAttribute &attribute : specified(xml.attributes())) {
        if (attribute.qualifiedName() != u"version") {
            old.attributes.append(attribute);
        }
    }
    old.state = OldContent::Xbel;
    return old;
}

const QByteArray xmlDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

// Ours, with the old root's other namespaces and attributes: copied elements may use them.
QString rootStartTag(const OldContent &old)
{
    const QString foreign = startTag(u"xbel", old.namespaces, old.attributes, false);
    return QLatin1String("<xbel") + attributeText(u"version", u"1.0") + attributeText(u"xmlns:bookmark", bookmarkNamespace)
        + attributeText(u"xmlns:mime", mimeNamespace) + foreign.mid(5);
}

// Everything up to the old root's start tag is replaced by ours, but for the document type: copied entity references need it.
void writeHead(XbelStream &in, const OldContent &old)
{
    const qint64 rootEnd = in.tokenEnd();
    in.write(QByteArrayView(xmlDeclaration));
    if (old.doctypeStart >= 0) {
        in.skipTo(old.doctypeStart);
        in.copyTo(old.doctypeEnd);
        in.write(QByteArrayView("\n"));
    }
    in.write(rootStartTag(old));
    in.skipTo(rootEnd);
}

// Replaces a start tag by one built from @p attributes; false when the element has no tag of its own to replace.
bool rewriteStartTag(XbelStream &in, const QXmlStreamAttributes &attributes)
{
    if (!in.isOwnTag()) {
        return false;
    }
    QXmlStreamReader &xml = in.reader();
    in.copyTo(in.tokenStart());
    in.write(startTag(xml.qualifiedName(), xml.namespaceDeclarations(), attributes, in.isSelfClosing()));
    in.skipTo(in.tokenEnd());
    return true;
}

struct CopyResult
{
    int bookmarks = 0;
    bool updated = false;
};

// Copies the old bookmarks after the root's start tag up to its end tag, updating ours.
class BookmarkCopy
{
public:
    BookmarkCopy(XbelStream &in, const Entry &entry, const Settings &settings)
        : m_in(in)
        , m_xml(in.reader())
        , m_entry(entry)
        , m_settings(settings)
    {
    }

    // False when the file must stay as it is.
    bool run(CopyResult &result)
    {
        while (!m_in.hasError()) {
            const QXmlStreamReader::TokenType token = m_in.next();
            if (m_in.hasError()) {
                break;
            }
            if (token == QXmlStreamReader::StartElement) {
                if (!startElement()) {
                    return false;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (m_in.depth() == 0) {
                    m_in.copyTo(m_in.tokenStart()); // the root's end, written by the caller
                    result = m_result;
                    return m_in.writeOk();
                }
                if (!endElement()) {
                    return false;
                }
            } else if (token == QXmlStreamReader::EndDocument) {
                qCWarning(VEXA_CORE) << "Malformed, got end document before end of xbel" << m_xml.tokenString() << m_entry.url.toDisplayString();
                return false;
            }
        }
        if (!m_in.wasCutShort()) {
            warnUnreadable(m_xml);
            return false;
        }
        // Cut short: keep what came before the cut and close what it left open.
        m_in.copyTo(m_in.tokenStart());
        const QStringList open = m_in.openElements();
        for (qsizetype i = 0; i + 1 < open.size(); ++i) {
            m_in.write(QLatin1String("</") + open.at(i) + u'>');
        }
        result = m_result;
        return m_in.writeOk();
    }

private:
    bool refuse(const char *why)
    {
        m_xml.raiseError(QString::fromLatin1(why));
        warnUnreadable(m_xml);
        return false;
    }

    bool isOurs(QStringView localName) const
    {
        return m_inOurBookmark && m_xml.namespaceUri() == bookmarkNamespace && m_xml.name() == localName;
    }

    bool startElement()
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (isBookmark(m_xml)) {
            const QString href = attributes.value(QLatin1String("href")).toString();
            if (m_settings.ignoreHidden && isHiddenHref(href)) {
                if (!m_in.isOwnTag()) {
                    return refuse("A hidden bookmark comes from an entity and cannot be left out.");
                }
                m_in.dropElement(); // an error ends the copy at the next token
                return true;
            }
            ++m_result.bookmarks;
            m_inOurBookmark = href == m_entry.href;
            m_applicationSeen = false;
            if (m_inOurBookmark) {
                if (!rewriteStartTag(m_in, replaced(attributes, { { QLatin1String("modified"), m_entry.now }, { QLatin1String("visited"), m_entry.now } }))) {
                    return refuse("The bookmark to update comes from an entity.");
                }
                m_result.updated = true;
            }
        } else if (isOurs(u"application") && attributes.value(QLatin1String("name")) == m_entry.application) {
            const QString count = QString::number(attributes.value(QLatin1String("count")).toInt() + 1);
            if (!rewriteStartTag(m_in, replaced(attributes, { { QLatin1String("modified"), m_entry.now }, { QLatin1String("count"), count } }))) {
                return refuse("The application to update comes from an entity.");
            }
            m_applicationSeen = true;
        } else if (isOurs(u"applications") && !m_applicationSeen && m_in.isOwnTag() && m_in.isSelfClosing()) {
            m_in.copyTo(m_in.tokenStart());
            m_in.write(startTag(m_xml.qualifiedName(), m_xml.namespaceDeclarations(), specified(attributes), false) + newApplication(m_entry)
                + QLatin1String("</") + m_xml.qualifiedName() + u'>');
            m_in.skipTo(m_in.tokenEnd());
            m_applicationSeen = true;
        }
        return true;
    }

    bool endElement()
    {
        if (isOurs(u"applications") && !m_applicationSeen) {
            if (!m_in.isOwnTag()) {
                return refuse("The applications of the bookmark to update come from an entity.");
            }
            // Laid out like its siblings: one level deeper than the end tag that follows.
            const QString indentation = m_in.indentationStart() >= 0 ? m_in.indentation() : QString();
            m_in.copyTo(m_in.tokenStart());
            m_in.write((indentation.isEmpty() ? QString() : QStringLiteral("  ")) + newApplication(m_entry) + indentation);
            m_applicationSeen = true;
        }
        if (isBookmark(m_xml)) {
            m_inOurBookmark = false;
        }
        return true;
    }

    XbelStream &m_in;
    QXmlStreamReader &m_xml;
    const Entry &m_entry;
    const Settings &m_settings;
    CopyResult m_result;
    bool m_inOurBookmark = false;
    bool m_applicationSeen = false;
};

// @p oldCount: the bookmarks that were already in the file (those kept);
// @p bookmarkCount: the bookmarks it holds now.
bool writeEntry(const QString &path, const Entry &entry, const Settings &settings, int *oldCount, int *bookmarkCount)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(VEXA_CORE) << "Could not create GenericDataLocation";
        return false;
    }
    QLockFile lock(path + QLatin1String(".lock"));
    lockFor(lock);
    if (!lock.tryLock(lockWaitMs)) {
        qCWarning(VEXA_CORE) << "Failed to lock recently used";
        return false;
    }

    QFile oldFile(path);
    std::optional<XbelStream> in;
    OldContent old;
    if (!oldFile.exists()) {
        qCDebug(VEXA_CORE) << path << "does not exist, creating new";
    } else if (!oldFile.open(QIODevice::ReadOnly)) {
        // Other programs' entries are in there: what cannot be read is not replaced.
        qCWarning(VEXA_CORE) << "Failed to open existing recently used" << oldFile.errorString();
        return false;
    } else {
        in.emplace(oldFile);
        old = readProlog(*in);
        if (old.state == OldContent::Untouchable) {
            return false;
        }
        if (old.state == OldContent::None) {
            in.reset();
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(VEXA_CORE) << "Failed to recently-used.xbel for writing:" << file.errorString();
        return false;
    }
    // It tells what the user opened: nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    CopyResult copied;
    QByteArray tail;
    if (in) {
        in->setOutput(&file, 0);
        writeHead(*in, old);
        if (!BookmarkCopy(*in, entry, settings).run(copied)) {
            return false; // not committed: the old file stays
        }
        if (!in->atLineStart()) {
            tail += '\n';
        }
    } else {
        tail = xmlDeclaration + rootStartTag(old).toUtf8() + '\n';
    }
    const int keptBookmarks = copied.bookmarks;
    if (!copied.updated) {
        tail += newBookmark(entry).toUtf8();
        ++copied.bookmarks;
    }
    tail += "</xbel>\n";
    if (in) {
        in->write(QByteArrayView(tail));
    }
    if (!(in ? in->writeOk() : file.write(tail) == tail.size()) || !file.commit()) {
        return false;
    }
    *oldCount = keptBookmarks;
    *bookmarkCount = copied.bookmarks;
    return true;
}

struct Candidate
{
    qsizetype index;
    QDateTime modified;
};

bool isTopBookmark(XbelStream &in)
{
    return in.depth() == 2 && in.reader().qualifiedName() == u"bookmark";
}

// Reads the bookmarks directly under the root; false when the file is not one XBEL document.
bool readTopBookmarks(XbelStream &in, QList<Candidate> &bookmarks)
{
    QXmlStreamReader &xml = in.reader();
    bool rootSeen = false;
    while (!in.hasError()) {
        const QXmlStreamReader::TokenType token = in.next();
        if (token == QXmlStreamReader::StartElement) {
            if (in.depth() == 1) {
                if (rootSeen || xml.name() != u"xbel") {
                    break;
                }
                rootSeen = true;
            } else if (isTopBookmark(in)) {
                bookmarks.append(Candidate { bookmarks.size(), parseTime(xml.attributes().value(QLatin1String("modified")).toString()) });
            }
        } else if (token == QXmlStreamReader::EndDocument) {
            return rootSeen;
        }
    }
    if (!xml.hasError()) {
        xml.raiseError(QStringLiteral("The root is not one xbel element."));
    }
    qCWarning(VEXA_CORE) << "Invalid Xbel file" << xml.errorString();
    return false;
}

bool trim(const QString &path, int maxEntries)
{
    QLockFile lock(path + QLatin1String(".lock"));
    lockFor(lock);
    if (!lock.tryLock(lockWaitMs)) {
        qCWarning(VEXA_CORE) << "Failed to lock recently used";
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(VEXA_CORE) << "Failed to open existing recently used" << file.errorString();
        return false;
    }
    QList<Candidate> bookmarks;
    {
        XbelStream in(file);
        if (!readTopBookmarks(in, bookmarks)) {
            return false;
        }
    }
    if (bookmarks.size() <= maxEntries) {
        return true;
    }
    // Oldest first; no valid time counts as oldest; of equal times the later one in the file goes first.
    std::sort(bookmarks.begin(), bookmarks.end(), [](const Candidate &a, const Candidate &b) {
        if (a.modified.isValid() != b.modified.isValid()) {
            return !a.modified.isValid();
        }
        if (a.modified != b.modified) {
            return a.modified < b.modified;
        }
        return a.index > b.index;
    });
    QList<bool> dropped(bookmarks.size(), false);
    for (qsizetype i = 0; i < bookmarks.size() - maxEntries; ++i) {
        dropped[bookmarks.at(i).index] = true;
    }

    // Written like every other write: a crash in the middle leaves the old file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(VEXA_CORE) << "Failed to recently-used.xbel for writing:" << out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.seek(0)) {
        return false;
    }
    XbelStream in(file);
    in.setOutput(&out, 0);
    qsizetype index = 0;
    while (!in.hasError()) {
        const QXmlStreamReader::TokenType token = in.next();
        if (token == QXmlStreamReader::EndDocument) {
            break;
        }
        if (token == QXmlStreamReader::StartElement && isTopBookmark(in) && dropped.value(index++)) {
            if (!in.isOwnTag()) {
                qCWarning(VEXA_CORE) << "Invalid Xbel file: a bookmark to drop comes from an entity";
                return false;
            }
            in.dropElement();
        }
    }
    if (in.hasError()) {
        qCWarning(VEXA_CORE) << "Invalid Xbel file" << in.reader().errorString();
        return false;
    }
    in.copyTo(file.size());
    return in.writeOk() && out.commit();
}
} // namespace

QList<QUrl> VRecentDocument::recentUrls()
{
    const QString path = recentDocumentFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(VEXA_CORE) << "Failed to open" << path << file.errorString();
        return {};
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"xbel" || xml.attributes().value(QLatin1String("version")) != u"1.0") {
        qCWarning(VEXA_CORE) << "The file is not an XBEL version 1.0 file.";
        return {};
    }
    QList<QUrl> urls;
    QHash<QUrl, QDateTime> times;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.qualifiedName() != u"bookmark") {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString href = attributes.value(QLatin1String("href")).toString();
        if (href.isEmpty()) {
            qCInfo(VEXA_CORE) << "Invalid bookmark in" << path;
            continue;
        }
        const QUrl url = QUrl::fromEncoded(href.toLatin1());
        if (url.isLocalFile() && !QFile::exists(url.toLocalFile())) {
            continue;
        }
        QDateTime time;
        for (const char *name : { "modified", "visited", "added" }) {
            const QDateTime candidate = parseTime(attributes.value(QLatin1String(name)).toString());
            if (candidate.isValid() && (!time.isValid() || candidate > time)) {
                time = candidate;
            }
        }
        if (!times.contains(url)) {
            urls.append(url);
        }
        times.insert(url, time);
    }
    if (xml.hasError()) {
        qCWarning(VEXA_CORE) << "Failed to read" << path << xml.errorString();
    }
    std::stable_sort(urls.begin(), urls.end(), [&times](const QUrl &a, const QUrl &b) {
        const QDateTime &ta = times[a];
        const QDateTime &tb = times[b];
        if (ta.isValid() != tb.isValid()) {
            return !ta.isValid();
        }
        return ta < tb;
    });
    return urls;
}

void VRecentDocument::add(const QUrl &url)
{
    add(url, runningApplication(), RecentDocumentGroups());
}

void VRecentDocument::add(const QUrl &url, const RecentDocumentGroups &groups)
{
    add(url, runningApplication(), groups);
}

void VRecentDocument::add(const QUrl &url, const QString &desktopEntryName)
{
    add(url, desktopEntryName, RecentDocumentGroups());
}

void VRecentDocument::add(const QUrl &url, const QString &desktopEntryName, const RecentDocumentGroups &groups)
{
    if (url.isLocalFile()) {
        // Files there are about to go; a folder that merely starts with the same letters is not "there".
        const QString temp = QDir::cleanPath(QDir::tempPath());
        const QString local = QDir::cleanPath(url.toLocalFile());
        if (local == temp || local.startsWith(temp.endsWith(u'/') ? temp : temp + u'/')) {
            return;
        }
    }
    const Settings settings = readSettings();
    if (settings.maxEntries == 0 || !settings.useRecent) {
        clear();
        return;
    }
    if (settings.ignoreHidden && url.toLocalFile().contains(QLatin1String("/."))) {
        return;
    }
    const QString path = recentDocumentFile();
    const Entry entry { url, QString::fromLatin1(url.adjusted(QUrl::RemovePassword).toEncoded(QUrl::FullyEncoded)), desktopEntryName,
        timestamp(QDateTime::currentDateTimeUtc()), groups };
    int oldCount = 0;
    int count = 0;
    bool ok = writeEntry(path, entry, settings, &oldCount, &count);
    // The file is shared: far more bookmarks than our maximum were put there by
    // another program, which keeps its own, larger limit; they are not ours to drop.
    if (ok && count > settings.maxEntries && oldCount - settings.maxEntries <= maxEntriesOverTrimmed && QFile::exists(path)) {
        ok = trim(path, settings.maxEntries);
    }
    if (!ok) {
        qCWarning(VEXA_CORE) << "Failed to add to recently used bookmark file";
    }
}

void VRecentDocument::clear()
{
    QFile::remove(recentDocumentFile());
}

int VRecentDocument::maximumItems()
{
    const VConfigGroup group(VSharedConfig::openConfig(), "RecentDocuments");
    return group.readEntry("MaxEntries", 10);
}
