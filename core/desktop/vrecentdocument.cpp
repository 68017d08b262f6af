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
#include <QXmlStreamWriter>

#include <algorithm>

namespace {
const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString metadataOwner = QStringLiteral("http://freedesktop.org");

// A write takes milliseconds: a lock this old, or one whose owner is gone,
// was left by a writer that died, and must not stop recording for good.
constexpr int staleLockMs = 30 * 1000;
constexpr int lockWaitMs = 100;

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
    lock.setStaleLockTime(staleLockMs);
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

void writeApplication(QXmlStreamWriter &xml, const QUrl &url, const QString &desktopEntryName, const QString &now)
{
    xml.writeEmptyElement(QStringLiteral("bookmark:application"));
    xml.writeAttribute(QStringLiteral("name"), desktopEntryName);
    xml.writeAttribute(QStringLiteral("exec"), execFor(url, desktopEntryName));
    xml.writeAttribute(QStringLiteral("modified"), now);
    xml.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
}

// The element's name with our prefixes for our namespaces, whatever prefixes the file used.
QString qualifiedName(const QXmlStreamReader &xml)
{
    if (xml.namespaceUri() == bookmarkNamespace) {
        return QStringLiteral("bookmark:") + xml.name().toString();
    }
    if (xml.namespaceUri() == mimeNamespace) {
        return QStringLiteral("mime:") + xml.name().toString();
    }
    return xml.qualifiedName().toString();
}

void writeForeignNamespaces(QXmlStreamWriter &out, const QXmlStreamNamespaceDeclarations &declarations)
{
    for (const QXmlStreamNamespaceDeclaration &declaration : declarations) {
        if (declaration.namespaceUri() != bookmarkNamespace && declaration.namespaceUri() != mimeNamespace && declaration.prefix() != u"bookmark"
            && declaration.prefix() != u"mime") {
            out.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
        }
    }
}

bool writeEntry(const QString &path, const QUrl &url, const QString &desktopEntryName, const QList<VRecentDocument::RecentDocumentGroup> &groups,
    const Settings &settings, int *bookmarkCount)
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

    QByteArray oldContent;
    QFile oldFile(path);
    if (oldFile.exists()) {
        if (oldFile.open(QIODevice::ReadOnly)) {
            oldContent = oldFile.readAll();
            oldFile.close();
        } else {
            // What cannot be read cannot be kept: start over rather than stop recording.
            qCWarning(VEXA_CORE) << "Failed to open existing recently used" << oldFile.errorString();
        }
    } else {
        qCDebug(VEXA_CORE) << path << "does not exist, creating new";
    }

    if (!oldContent.isEmpty()) {
        QXmlStreamReader probe(oldContent);
        bool keep = false;
        if (probe.readNextStartElement() && probe.name() == u"xbel") {
            const QStringView version = probe.attributes().value(QLatin1String("version"));
            keep = true;
            if (!version.isEmpty() && version != u"1.0") {
                qCDebug(VEXA_CORE).noquote() << QLatin1String("The recently-used.xbel is not an XBEL version 1.0 file but has version: ") + version.toString()
                        + QLatin1String(", overwriting.");
            }
        } else {
            qCDebug(VEXA_CORE) << "The recently-used.xbel is not an XBEL file, overwriting.";
        }
        if (!keep) {
            oldContent.clear();
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(VEXA_CORE) << "Failed to recently-used.xbel for writing:" << file.errorString();
        return false;
    }
    // It tells what the user opened: nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QXmlStreamWriter out(&file);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(2);
    out.writeStartDocument();
    out.writeStartElement(QStringLiteral("xbel"));
    out.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    out.writeNamespace(bookmarkNamespace, QStringLiteral("bookmark"));
    out.writeNamespace(mimeNamespace, QStringLiteral("mime"));

    const QString href = QString::fromLatin1(url.adjusted(QUrl::RemovePassword).toEncoded(QUrl::FullyEncoded));
    const QString now = timestamp(QDateTime::currentDateTimeUtc());

    int count = 0;
    bool inOurBookmark = false;
    bool applicationSeen = false;
    bool updated = false;
    if (!oldContent.isEmpty()) {
        QXmlStreamReader in(oldContent);
        in.readNextStartElement(); // the root, written above
        writeForeignNamespaces(out, in.namespaceDeclarations());
        int depth = 1;
        while (depth > 0 && !in.atEnd()) {
            const QXmlStreamReader::TokenType token = in.readNext();
            switch (token) {
            case QXmlStreamReader::StartElement: {
                QXmlStreamAttributes attributes = in.attributes();
                if (in.qualifiedName() == u"bookmark" || (in.name() == u"bookmark" && in.namespaceUri().isEmpty())) {
                    const QString bookmarkHref = attributes.value(QLatin1String("href")).toString();
                    if (settings.ignoreHidden && isHiddenHref(bookmarkHref)) {
                        in.skipCurrentElement();
                        continue;
                    }
                    ++count;
                    inOurBookmark = bookmarkHref == href;
                    applicationSeen = false;
                    if (inOurBookmark) {
                        QXmlStreamAttributes rewritten;
                        for (const QXmlStreamAttribute &attribute : std::as_const(attributes)) {
                            if (attribute.qualifiedName() != u"visited" && attribute.qualifiedName() != u"modified") {
                                rewritten.append(attribute);
                            }
                        }
                        rewritten.append(QStringLiteral("modified"), now);
                        rewritten.append(QStringLiteral("visited"), now);
                        attributes = rewritten;
                        updated = true;
                    }
                } else if (inOurBookmark && in.namespaceUri() == bookmarkNamespace && in.name() == u"application"
                    && attributes.value(QLatin1String("name")) == desktopEntryName) {
                    const int oldCount = attributes.value(QLatin1String("count")).toInt();
                    QXmlStreamAttributes rewritten;
                    for (const QXmlStreamAttribute &attribute : std::as_const(attributes)) {
                        if (attribute.qualifiedName() != u"modified" && attribute.qualifiedName() != u"count") {
                            rewritten.append(attribute);
                        }
                    }
                    rewritten.append(QStringLiteral("modified"), now);
                    rewritten.append(QStringLiteral("count"), QString::number(oldCount + 1));
                    attributes = rewritten;
                    applicationSeen = true;
                }
                out.writeStartElement(qualifiedName(in));
                writeForeignNamespaces(out, in.namespaceDeclarations());
                out.writeAttributes(attributes);
                ++depth;
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                if (depth == 0) {
                    break; // the root's end, written below
                }
                if (inOurBookmark && !applicationSeen && in.namespaceUri() == bookmarkNamespace && in.name() == u"applications") {
                    writeApplication(out, url, desktopEntryName, now);
                    applicationSeen = true;
                }
                if (in.qualifiedName() == u"bookmark") {
                    inOurBookmark = false;
                }
                out.writeEndElement();
                break;
            case QXmlStreamReader::Characters:
                if (in.isCDATA()) {
                    out.writeCDATA(in.text().toString());
                } else if (!in.isWhitespace()) {
                    out.writeCharacters(in.text().toString());
                }
                break;
            case QXmlStreamReader::Comment:
                out.writeComment(in.text().toString());
                break;
            case QXmlStreamReader::EndDocument:
                qCWarning(VEXA_CORE) << "Malformed, got end document before end of xbel" << in.tokenString() << url.toDisplayString();
                return false;
            case QXmlStreamReader::Invalid:
                break; // a read error ends the copy; what was read stays
            default:
                qCWarning(VEXA_CORE) << "unhandled token" << in.tokenString() << url.toDisplayString();
                break;
            }
            if (in.hasError()) {
                break;
            }
        }
        // After a read error the copy may have stopped inside elements: close them.
        while (depth > 1) {
            out.writeEndElement();
            --depth;
        }
    }

    if (!updated) {
        out.writeStartElement(QStringLiteral("bookmark"));
        out.writeAttribute(QStringLiteral("href"), href);
        out.writeAttribute(QStringLiteral("added"), now);
        out.writeAttribute(QStringLiteral("modified"), now);
        out.writeAttribute(QStringLiteral("visited"), now);
        out.writeStartElement(QStringLiteral("info"));
        out.writeStartElement(QStringLiteral("metadata"));
        out.writeAttribute(QStringLiteral("owner"), metadataOwner);
        const QMimeType mimeType = QMimeDatabase().mimeTypeForUrl(url);
        out.writeEmptyElement(QStringLiteral("mime:mime-type"));
        out.writeAttribute(QStringLiteral("type"), mimeType.name());
        QStringList groupNames;
        for (const VRecentDocument::RecentDocumentGroup group : groups) {
            if (int(group) >= 0 && int(group) < int(std::size(groupTexts))) {
                groupNames.append(QLatin1String(groupTexts[group]));
            }
        }
        if (groups.isEmpty()) {
            const QString name = mimeType.name();
            if (name.startsWith(QLatin1String("image/"))) {
                groupNames.append(QStringLiteral("Graphics"));
            } else if (name.startsWith(QLatin1String("video/"))) {
                groupNames.append(QStringLiteral("Video"));
            } else if (name.startsWith(QLatin1String("audio/"))) {
                groupNames.append(QStringLiteral("Audio"));
            }
        }
        if (!groupNames.isEmpty()) {
            out.writeStartElement(QStringLiteral("bookmark:groups"));
            for (const QString &name : std::as_const(groupNames)) {
                out.writeTextElement(QStringLiteral("bookmark:group"), name);
            }
            out.writeEndElement();
        }
        out.writeStartElement(QStringLiteral("bookmark:applications"));
        writeApplication(out, url, desktopEntryName, now);
        out.writeEndElement(); // applications
        out.writeEndElement(); // metadata
        out.writeEndElement(); // info
        out.writeEndElement(); // bookmark
        ++count;
    }
    out.writeEndElement(); // xbel
    out.writeEndDocument();
    if (out.hasError() || !file.commit()) {
        return false;
    }
    *bookmarkCount = count;
    return true;
}

// A small document tree: enough to drop bookmarks and write the rest back unchanged.
struct Node
{
    enum Kind
    {
        Element,
        Text,
        CData,
        Comment
    } kind
        = Element;
    QString name;
    QString text;
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations namespaces;
    QList<Node> children;
};

bool readNode(QXmlStreamReader &in, Node &element)
{
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node child;
            child.name = in.qualifiedName().toString();
            child.attributes = in.attributes();
            child.namespaces = in.namespaceDeclarations();
            if (!readNode(in, child)) {
                return false;
            }
            element.children.append(child);
            break;
        }
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::Characters:
            if (in.isCDATA()) {
                element.children.append(Node { Node::CData, QString(), in.text().toString(), {}, {}, {} });
            } else if (!in.isWhitespace()) {
                element.children.append(Node { Node::Text, QString(), in.text().toString(), {}, {}, {} });
            }
            break;
        case QXmlStreamReader::Comment:
            element.children.append(Node { Node::Comment, QString(), in.text().toString(), {}, {}, {} });
            break;
        default:
            break;
        }
    }
    return !in.hasError();
}

void writeNode(QXmlStreamWriter &out, const Node &node)
{
    switch (node.kind) {
    case Node::Element:
        out.writeStartElement(node.name);
        for (const QXmlStreamNamespaceDeclaration &declaration : node.namespaces) {
            out.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
        }
        out.writeAttributes(node.attributes);
        for (const Node &child : node.children) {
            writeNode(out, child);
        }
        out.writeEndElement();
        break;
    case Node::Text:
        out.writeCharacters(node.text);
        break;
    case Node::CData:
        out.writeCDATA(node.text);
        break;
    case Node::Comment:
        out.writeComment(node.text);
        break;
    }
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
    QXmlStreamReader in(&file);
    Node document;
    const bool read = readNode(in, document);
    file.close();
    const qsizetype roots = std::count_if(
        document.children.cbegin(), document.children.cend(), [](const Node &node) { return node.kind == Node::Element && node.name == u"xbel"; });
    if (!read || roots != 1) {
        qCWarning(VEXA_CORE) << "Invalid Xbel file" << in.errorString();
        return false;
    }
    Node &root = *std::find_if(
        document.children.begin(), document.children.end(), [](const Node &node) { return node.kind == Node::Element && node.name == u"xbel"; });

    struct Candidate
    {
        qsizetype index;
        QDateTime modified;
    };
    QList<Candidate> bookmarks;
    for (qsizetype i = 0; i < root.children.size(); ++i) {
        const Node &child = root.children.at(i);
        if (child.kind == Node::Element && child.name == u"bookmark") {
            bookmarks.append(Candidate { i, parseTime(child.attributes.value(QLatin1String("modified")).toString()) });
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
    QList<qsizetype> drop;
    for (qsizetype i = 0; i < bookmarks.size() - maxEntries; ++i) {
        drop.append(bookmarks.at(i).index);
    }
    std::sort(drop.begin(), drop.end(), std::greater<>());
    for (const qsizetype index : std::as_const(drop)) {
        root.children.removeAt(index);
    }

    // Written like every other write: a crash in the middle leaves the old file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(VEXA_CORE) << "Failed to recently-used.xbel for writing:" << out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    writeNode(xml, root);
    xml.writeEndDocument();
    return !xml.hasError() && out.commit();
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
    int count = 0;
    bool ok = writeEntry(path, url, desktopEntryName, groups, settings, &count);
    if (ok && count > settings.maxEntries && QFile::exists(path)) {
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
