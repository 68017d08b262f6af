/*
 * Keeps the set of folders named in an exports file and answers whether a folder is among them. On
 * first use the constructor looks for the file, parses it and has VDirWatch watch it; a report for
 * that file parses it again and emits changed(). Paths are stored unescaped and with a trailing
 * slash, and a lookup adds the slash in the same way, so both sides compare as plain text.
 */
#include "vnfsshare.h"

#include "vexacoredebug_p.h"

#include "vconfig.h"
#include "vconfiggroup.h"
#include "vdirwatch.h"

#include <QFile>
#include <QFileInfo>

class VNFSSharePrivate
{
public:
    explicit VNFSSharePrivate(VNFSShare *parent)
        : q(parent)
    {
    }
    bool findExportsFile();
    void readExportsFile();
    void slotFileChange(const QString &path);

    VNFSShare *q;
    QSet<QString> sharedPaths;
    QString exportsFile;
    /// The exports file resolved, as the folder watch names it.
    QString watchedFile;
};

namespace {
VNFSShare *s_instance = nullptr;
bool s_destroyed = false;

struct InstanceHolder
{
    ~InstanceHolder()
    {
        delete s_instance;
        s_instance = nullptr;
        // Keeps a later instance() call, made while other objects are torn down, from creating an
        // object that nobody would delete.
        s_destroyed = true;
    }
};

/// Decodes the octal escapes ("\040" for a blank) exports files use in paths.
QString unescapePath(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Three bytes must follow the backslash: "\040" becomes the single byte 32, and any other
        // backslash is copied as it stands. Working on UTF-8 bytes lets several escapes form one
        // character, so "\303\251" gives "é".
        if (bytes.at(i) == '\\' && i + 3 < bytes.size()) {
            const QByteArray digits = bytes.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char c : digits) {
                ok = ok && c >= '0' && c <= '7';
            }
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(bytes.at(i));
    }
    return QString::fromUtf8(out);
}
} // namespace

VNFSShare *VNFSShare::instance()
{
    static InstanceHolder holder;
    if (!s_instance && !s_destroyed) {
        s_instance = new VNFSShare;
    }
    return s_instance;
}

VNFSShare::VNFSShare()
    : d(new VNFSSharePrivate(this))
{
    if (d->findExportsFile()) {
        d->readExportsFile();
    }
    if (!d->exportsFile.isEmpty() && QFileInfo::exists(d->exportsFile)) {
        d->watchedFile = QFileInfo(d->exportsFile).canonicalFilePath();
        // A file replaced by a new one (an editor's save) is reported dirty too; a deletion alone leaves nothing to read.
        VDirWatch::self()->addFile(d->exportsFile);
        connect(VDirWatch::self(), &VDirWatch::dirty, this, [this](const QString &path) { d->slotFileChange(path); });
    }
}

VNFSShare::~VNFSShare()
{
    // Asks whether the watch still exists before self() is used, because this can run during
    // unload.
    if (!d->exportsFile.isEmpty() && VDirWatch::exists() && VDirWatch::self()->contains(d->exportsFile)) {
        VDirWatch::self()->removeFile(d->exportsFile);
    }
}

bool VNFSSharePrivate::findExportsFile()
{
    VConfig config(QStringLiteral("vnfsshare"), VConfig::IncludeGlobals);
    VConfigGroup group = config.group(QStringLiteral("General"));
    exportsFile = group.readPathEntry("exportsFile", QString());
    // A configured path wins while its file exists. Otherwise the standard path, if present, is
    // used and written back, replacing the old entry.
    if (!exportsFile.isEmpty() && QFileInfo::exists(exportsFile)) {
        return true;
    }
    if (QFile::exists(QStringLiteral("/etc/exports"))) {
        exportsFile = QStringLiteral("/etc/exports");
        group.writePathEntry("exportsFile", exportsFile);
        config.sync();
        return true;
    }
    // exportsFile may still hold a configured path whose file is missing, so the constructor
    // checks for the file again before watching it.
    return false;
}

QSet<QString> VNFSShare::parseExports(const QByteArray &contents)
{
    QSet<QString> paths;
    const QList<QByteArray> lines = contents.split('\n');
    QString text;
    bool continued = false;
    for (const QByteArray &rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (continued) {
            // The line break stands between two fields: keep them apart.
            text += QLatin1Char(' ') + line;
        } else {
            text = line;
        }
        continued = text.endsWith(QLatin1Char('\\'));
        // The backslash is dropped and the next line joined on: "/srv \" followed by "host(ro)" is
        // read as one entry for "/srv".
        if (continued) {
            text.chop(1);
            continue;
        }
        text = text.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) {
            continue;
        }
        QString path;
        if (text.startsWith(QLatin1Char('"'))) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
            if (close < 0) {
                qCWarning(VEXA_CORE) << "VNFSShare: Parse error: Missing quotation mark:" << text;
                continue;
            }
            // With "/srv/my files" in quotes, close is 14 and the 13 characters between the quotes
            // are taken.
            path = text.mid(1, close - 1);
        } else {
            // A blank or a tab, whichever comes first, ends the path.
            qsizetype end = 0;
            while (end < text.size() && text.at(end) != QLatin1Char(' ') && text.at(end) != QLatin1Char('\t')) {
                ++end;
            }
            path = text.left(end);
        }
        // Decoded after the path is cut out, so that an escaped blank does not end it:
        // /srv/my\040files gives "/srv/my files".
        path = unescapePath(path);
        if (path.isEmpty()) {
            continue;
        }
        if (!path.endsWith(QLatin1Char('/'))) {
            path += QLatin1Char('/');
        }
        paths.insert(path);
    }
    return paths;
}

void VNFSSharePrivate::readExportsFile()
{
    QFile file(exportsFile);
    // When the file cannot be opened, the set from the last successful reading stays.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(VEXA_CORE) << "VNFSShare: Could not open" << exportsFile;
        return;
    }
    // The whole set is replaced, so folders removed from the file disappear from it.
    sharedPaths = VNFSShare::parseExports(file.readAll());
}

void VNFSSharePrivate::slotFileChange(const QString &path)
{
    // The watch reports every watched path of the process: only the exports file concerns us.
    if (path != watchedFile) {
        return;
    }
    readExportsFile();
    Q_EMIT q->changed();
}

bool VNFSShare::isDirectoryShared(const QString &path) const
{
    if (path.isEmpty()) {
        return false;
    }
    // Membership is exact: with "/srv/" in the set, "/srv" is found, but "/srv/data" is not unless
    // it has its own entry.
    return d->sharedPaths.contains(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}
