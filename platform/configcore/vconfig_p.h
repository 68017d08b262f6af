#ifndef VCONFIG_P_H
#define VCONFIG_P_H

#include "vconfig.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSharedData>
#include <QString>

#include <functional>
#include <optional>

/// Separates the parts of a nested group's name inside the store ("A" + sep + "B" is "[A][B]").
inline constexpr QChar VConfigGroupSeparator = QChar(0x1d);

// The data behind a VConfig and all of its groups. Groups hold it through a
// shared pointer, so it lives as long as the last of them.
class VConfigPrivate
{
public:
    VConfigPrivate(VConfig *owner, const QString &name, VConfig::OpenFlags mode, QStandardPaths::StandardLocation location);
    ~VConfigPrivate();

    // All of these expect the mutex to be held.
    void resolveFiles();
    void readFiles();
    bool syncLocked();
    std::optional<QString> value(const QString &group, const QString &key) const;
    void setValue(const QString &group, const QString &key, const QString &value, VConfigBase::WriteConfigFlags flags);
    void removeValue(const QString &group, const QString &key, VConfigBase::WriteConfigFlags flags);
    void removeGroup(const QString &group, VConfigBase::WriteConfigFlags flags);
    bool groupHasEntries(const QString &group) const;
    QStringList childGroups(const QString &parent) const;
    QMap<QString, QString> entryMap(const QString &group) const;

    /// Maps "<default>" to the unnamed group.
    static QString normalizedGroup(const QString &group);

    mutable QMutex mutex;
    VConfig *owner;
    const QString name;
    const VConfig::OpenFlags mode;
    const QStandardPaths::StandardLocation location;
    bool memoryOnly = false;
    QString mainFile; // the user's file, where persistent changes go
    QStringList sources; // files read, lowest priority first

    using Group = QMap<QString, QString>;
    QMap<QString, Group> groups;
    // Entries and groups a lower file marked immutable: neither later files nor writes change them.
    QSet<QString> immutableGroups;
    QSet<std::pair<QString, QString>> immutableEntries;
    bool isImmutable(const QString &group, const QString &key) const;

    struct Change
    {
        enum Kind
        {
            Set,
            Remove,
            RemoveGroup
        } kind;
        QString group;
        QString key;
        QString value;
    };
    QList<Change> pending;
};

class VConfigGroupPrivate : public QSharedData
{
public:
    std::shared_ptr<VConfigPrivate> config;
    QString path; // full name inside the store, "" for the unnamed group
};

namespace VConfigIni {
/// Markers an administrator may put on entries and groups ("key[$i]", "[Group][$i]", "key[$d]", "key[$e]").
struct EntryOptions
{
    bool immutable = false; // later files cannot change it
    bool groupImmutable = false; // nor any other key of its group
    QString marker; // the key's "[$...]" as written, kept when the file is rewritten
    bool deleted = false; // removes the key of the files below
    QStringList comments; // comment lines right before the entry, when kept
};
/// Called for every well-formed entry, in file order; "[$e]" values arrive with the environment expanded.
using EntrySink = std::function<void(const QString &group, const QString &key, const QString &value, const EntryOptions &options)>;
void parse(const QByteArray &data, const QString &fileName, const EntrySink &sink);
QString escapeKey(const QString &key);
QString escapeValue(const QString &value);
QString groupHeader(const QString &group);

/// One file's contents in file order, for rewriting it: markers, unexpanded values and comments stay.
struct Document
{
    struct Section
    {
        QString group;
        QString headerOptions; // "[$i]" and the like after the name
        QStringList comments; // before the header
        struct Entry
        {
            QString key;
            QString value;
            QString marker;
            QStringList comments;
        };
        QList<Entry> entries;
        QHash<QString, qsizetype> index; // key -> position in entries
        /// Changes the value of @p key (dropping its marker) or appends it.
        void set(const QString &key, const QString &value);
        void remove(const QString &key);
    };
    QList<Section> sections;
    QHash<QString, qsizetype> sectionIndex;
    bool fileImmutable = false;
    QStringList trailingComments;

    static Document read(const QByteArray &data, const QString &fileName);
    /// The section of @p group, appended when new.
    Section &section(const QString &group);
    void removeGroups(const std::function<bool(const QString &)> &predicate);
    QByteArray serialize() const;
};
} // namespace VConfigIni

#endif
