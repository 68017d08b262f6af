#include "vmimetypenamecache_p.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int keyLimit = 4096;
// The database compares its files' status at most this often; after a
// change a little more than this passes before it surely answers anew.
constexpr qint64 databaseCheckMs = 5000;
constexpr qint64 settleMs = databaseCheckMs + 1000;
std::atomic<int> checkIntervalMs { 1000 };

struct FileStamp
{
    QString path;
    bool exists = false;
    ino_t inode = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    qint64 size = 0;

    bool operator==(const FileStamp &other) const = default;
};

FileStamp stampOf(const QString &path)
{
    FileStamp stamp;
    stamp.path = path;
    struct stat buf;
    if (::stat(QFile::encodeName(path).constData(), &buf) == 0) {
        stamp.exists = true;
        stamp.inode = buf.st_ino;
        stamp.seconds = buf.st_mtim.tv_sec;
        stamp.nanoseconds = buf.st_mtim.tv_nsec;
        stamp.size = buf.st_size;
    }
    return stamp;
}

/// The files the database is read from, wherever it may be read from.
QList<FileStamp> databaseStamps()
{
    QList<FileStamp> stamps;
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &folder : folders) {
        stamps.append(stampOf(folder + QLatin1String("/mime")));
        stamps.append(stampOf(folder + QLatin1String("/mime/mime.cache")));
        stamps.append(stampOf(folder + QLatin1String("/mime/globs2")));
    }
    return stamps;
}

qint64 newestChangeMs(const QList<FileStamp> &stamps)
{
    qint64 newest = 0;
    for (const FileStamp &stamp : stamps) {
        if (stamp.exists) {
            newest = std::max(newest, stamp.seconds * 1000 + stamp.nanoseconds / 1000000);
        }
    }
    return newest;
}

/// A glob whose match depends on more than the text from the first dot.
struct StemGlob
{
    QString prefix;
    QString tail;
    bool caseSensitive;
};

struct Tail
{
    QString text;
    bool caseSensitive;
};

/// What the database's globs say about names, read from its "globs2" files.
struct Globs
{
    bool usable = false;
    QList<Tail> tails;
    QSet<QString> literals;
    QSet<QString> caseSensitiveLiterals;
    QList<StemGlob> stemGlobs;
    QList<QRegularExpression> looseGlobs;

    bool readFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#')) {
                continue;
            }
            const QList<QByteArray> fields = line.split(':');
            if (fields.size() < 3) {
                return false;
            }
            bool caseSensitive = false;
            for (qsizetype i = 3; i < fields.size(); ++i) {
                caseSensitive = caseSensitive || fields.at(i) == "cs";
            }
            const QString raw = QString::fromUtf8(fields.at(2));
            if (raw == QLatin1String("__NOGLOBS__")) {
                continue;
            }
            if (!add(caseSensitive ? raw : raw.toLower(), caseSensitive)) {
                return false;
            }
        }
        return true;
    }

    bool add(const QString &pattern, bool caseSensitive)
    {
        static const QRegularExpression wildcard(QStringLiteral("[*?[]"));
        if (pattern.isEmpty()) {
            return true;
        }
        if (pattern.contains(QLatin1Char('\\'))) {
            return false; // escapes are not worth understanding here
        }
        // "*." and anything: the match starts at a dot, at or after the first one.
        if (pattern.startsWith(QLatin1String("*."))) {
            return true;
        }
        const qsizetype firstWildcard = pattern.indexOf(wildcard);
        if (pattern.startsWith(QLatin1Char('*')) && pattern.indexOf(wildcard, 1) < 0) {
            tails.append({ pattern.mid(1), caseSensitive });
            return tails.size() <= 15;
        }
        if (firstWildcard < 0) {
            (caseSensitive ? caseSensitiveLiterals : literals).insert(pattern);
            return true;
        }
        qsizetype lastWildcard = -1;
        for (const QChar c : { QLatin1Char('*'), QLatin1Char('?'), QLatin1Char(']') }) {
            lastWildcard = std::max(lastWildcard, pattern.lastIndexOf(c));
        }
        StemGlob glob { pattern.left(firstWildcard), pattern.mid(lastWildcard + 1), caseSensitive };
        if (glob.prefix.isEmpty() && glob.tail.isEmpty()) {
            // Matched anywhere in the name and without regard to case: more
            // names than the database's own match, never fewer.
            looseGlobs.append(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive, QRegularExpression::UnanchoredWildcardConversion));
        } else {
            stemGlobs.append(glob);
        }
        return true;
    }

    void load()
    {
        *this = Globs();
        // Each folder the database reads must be read here the same way.
        const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"), QStandardPaths::LocateDirectory);
        if (folders.isEmpty()) {
            return;
        }
        for (const QString &folder : folders) {
            if (!QFile::exists(folder + QLatin1String("/mime.cache")) || !readFile(folder + QLatin1String("/globs2"))) {
                *this = Globs();
                return;
            }
        }
        usable = true;
    }

    /// Whether a glob that depends on the whole name may match @p name.
    bool mayMatchStem(const QString &name, const QString &lower) const
    {
        if (literals.contains(lower) || caseSensitiveLiterals.contains(name)) {
            return true;
        }
        for (const StemGlob &glob : stemGlobs) {
            const QString &text = glob.caseSensitive ? name : lower;
            if (text.startsWith(glob.prefix) && text.endsWith(glob.tail)) {
                return true;
            }
        }
        for (const QRegularExpression &glob : looseGlobs) {
            if (glob.match(name).hasMatch() || glob.match(lower).hasMatch()) {
                return true;
            }
        }
        return false;
    }

    /// The suffix class of @p name, or a null string for a name to ask the database about.
    QString keyOf(const QString &name, const QString &lower) const
    {
        char16_t bits = 0;
        for (qsizetype i = 0; i < tails.size(); ++i) {
            const Tail &tail = tails.at(i);
            const QString &text = tail.caseSensitive ? name : lower;
            if (text.endsWith(tail.text)) {
                if (text.size() == tail.text.size()) {
                    return QString(); // nothing before the tail: the database knows what that means
                }
                bits |= char16_t(1u << i);
            }
        }
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        // A suffix glob wants something before its dot: ".txt" is no text file.
        if (dot == 0) {
            bits |= char16_t(1u << 15);
        }
        QString key;
        key.reserve(1 + (dot < 0 ? 0 : name.size() - dot));
        key += QChar(bits);
        if (dot >= 0) {
            key += QStringView(name).mid(dot);
        }
        return key;
    }
};

/// Reads nothing and remembers whether it was asked to.
class ProbeDevice : public QIODevice
{
public:
    bool wasRead = false;
    bool isSequential() const override
    {
        return true;
    }

protected:
    qint64 readData(char *, qint64) override
    {
        wasRead = true;
        return 0;
    }
    qint64 writeData(const char *, qint64) override
    {
        return -1;
    }
};

struct Answer
{
    QStringList names;
    enum class File : quint8
    {
        Unknown,
        ByName, ///< a regular file's type follows from its name alone
        ByContent,
    } file = File::Unknown;
    QString fileType;
};

struct State
{
    Globs globs;
    QList<FileStamp> stamps;
    QHash<QString, Answer> answers;
    QElapsedTimer lastCheck;
    QElapsedTimer sinceChange;
    bool loaded = false;
    quint64 generation = 0; ///< counts the reloads

    void reload()
    {
        ++generation;
        stamps = databaseStamps();
        globs.load();
        answers.clear();
        sinceChange.start();
        // Files changed a moment ago may not be read by the database yet.
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - newestChangeMs(stamps);
        if (age >= 0 && age >= settleMs) {
            sinceChange = QElapsedTimer();
        }
        lastCheck.start();
        loaded = true;
    }

    /// Whether answers may be kept now.
    bool check()
    {
        if (!loaded) {
            reload();
        } else if (lastCheck.elapsed() >= checkIntervalMs.load(std::memory_order_relaxed)) {
            lastCheck.start();
            if (databaseStamps() != stamps) {
                reload();
                sinceChange.start();
            }
        }
        if (sinceChange.isValid()) {
            if (sinceChange.elapsed() < settleMs) {
                return false;
            }
            sinceChange = QElapsedTimer();
        }
        return globs.usable;
    }

    /// The kept answer for @p name, or null when the database must be asked.
    Answer *answerFor(const QString &name)
    {
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || !check()) {
            return nullptr;
        }
        const QString lower = name.toLower();
        if (globs.mayMatchStem(name, lower)) {
            return nullptr;
        }
        const QString key = globs.keyOf(name, lower);
        if (key.isNull()) {
            return nullptr;
        }
        auto it = answers.find(key);
        if (it == answers.end()) {
            if (answers.size() >= keyLimit) {
                answers.clear();
            }
            it = answers.insert(key, Answer { namesFromDatabase(name), Answer::File::Unknown, QString() });
        }
        return &*it;
    }

    static QStringList namesFromDatabase(const QString &name)
    {
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
        QStringList names;
        names.reserve(types.size());
        for (const QMimeType &type : types) {
            names.append(type.name());
        }
        return names;
    }
};

State &state()
{
    thread_local State s;
    return s;
}

QList<QMimeType> typesNamed(const QStringList &names)
{
    QList<QMimeType> types;
    types.reserve(names.size());
    for (const QString &name : names) {
        types.append(VMimeTypeNameCache::mimeTypeForName(name));
    }
    return types;
}
} // namespace

QStringList VMimeTypeNameCache::mimeTypeNamesForFileName(const QString &fileName)
{
    if (const Answer *answer = state().answerFor(fileName)) {
        return answer->names;
    }
    return State::namesFromDatabase(fileName);
}

QList<QMimeType> VMimeTypeNameCache::mimeTypesForFileName(const QString &fileName)
{
    if (const Answer *answer = state().answerFor(fileName)) {
        return typesNamed(answer->names);
    }
    return QMimeDatabase().mimeTypesForFileName(fileName);
}

namespace {
/// The kept answer for a regular file named @p fileName, with how it is typed.
Answer *fileAnswer(const QString &fileName)
{
    Answer *answer = state().answerFor(fileName);
    if (answer && answer->file == Answer::File::Unknown) {
        // The database reads a file only when the name leaves the type open.
        ProbeDevice probe;
        probe.open(QIODevice::ReadOnly);
        const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(fileName, &probe);
        answer->file = probe.wasRead ? Answer::File::ByContent : Answer::File::ByName;
        answer->fileType = type.name();
    }
    return answer;
}
} // namespace

bool VMimeTypeNameCache::typeFollowsFromName(const QString &fileName, QMimeType *type)
{
    const Answer *answer = fileAnswer(fileName);
    if (!answer || answer->file != Answer::File::ByName) {
        return false;
    }
    *type = VMimeTypeNameCache::mimeTypeForName(answer->fileType);
    return true;
}

QMimeType VMimeTypeNameCache::mimeTypeForRegularFile(const QString &path, const QString &fileName, qint64 size)
{
    const QMimeDatabase db;
    const Answer *answer = fileAnswer(fileName);
    if (!answer) {
        return db.mimeTypeForFile(path);
    }
    if (answer->file == Answer::File::ByName) {
        return mimeTypeForName(answer->fileType);
    }
    if (!answer->names.isEmpty()) {
        // Several types for the name: the database weighs them against the content.
        return db.mimeTypeForFile(path);
    }
    // No glob matched: the content alone decides, as the database decides it.
    const QByteArray encoded = QFile::encodeName(path);
    if (size == 0) {
        // Empty, if it can be opened at all: the kernel answers that without opening it.
        const bool readable = ::faccessat(AT_FDCWD, encoded.constData(), R_OK, AT_EACCESS) == 0;
        return mimeTypeForName(readable ? QStringLiteral("application/x-zerosize") : QStringLiteral("application/octet-stream"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return db.mimeTypeForName(QStringLiteral("application/octet-stream"));
    }
    return db.mimeTypeForData(&file);
}

QMimeType VMimeTypeNameCache::mimeTypeForName(const QString &name)
{
    // The database makes a new type object each time; items of one type share one.
    thread_local QHash<QString, QMimeType> types;
    thread_local quint64 generation = 0;
    State &s = state();
    if (generation != s.generation) {
        types.clear();
        generation = s.generation;
    }
    auto it = types.constFind(name);
    if (it == types.cend()) {
        if (types.size() >= keyLimit) {
            types.clear();
        }
        it = types.insert(name, QMimeDatabase().mimeTypeForName(name));
    }
    return *it;
}

bool VMimeTypeNameCache::isActive()
{
    return state().check();
}

int VMimeTypeNameCache::maxKeys()
{
    return keyLimit;
}

void VMimeTypeNameCache::setCheckInterval(int milliseconds)
{
    checkIntervalMs.store(milliseconds, std::memory_order_relaxed);
}
