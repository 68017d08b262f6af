/*
    A configuration file (or a cascade of them) read into memory.

    Files are INI style: "[Group]" headers (nested groups as "[Parent][Child]"),
    "key=value" lines, '#' comment lines. Values escape backslash, newline,
    tab, carriage return and leading/trailing blanks ("\\", "\n", "\t", "\r",
    "\s"); "\xHH" stands for any character below 256. The unnamed leading
    group is also reachable under the name "<default>". An administrator's
    markers are understood: "[Group][$i]" (or "[$i]" at the top of a file) and
    "key[$i]=" make entries immutable for the files after it and for writes,
    "key[$d]=" removes the key of the files below, "key[$e]=" expands "$VAR",
    "${VAR}" and "$$" in its value.

    Where the values come from depends on the open flags:
    - SimpleConfig: only the file itself (a relative name lives in the
      writable folder of the location).
    - CascadeConfig: the file of every folder of the location; the writable
      (user's) folder wins over the system folders, which win in the order the
      location lists them.
    - IncludeGlobals: the global settings file "vexaglobals" (itself cascaded)
      lies below everything else.
    An absolute path is used as is and does not cascade. An empty name with
    SimpleConfig is held in memory and never written; an empty name otherwise
    means the application's own file "<applicationname>rc".

    Persistent changes go only to the user's file: at sync() that file is read
    again, the changes are applied and it is replaced atomically (QSaveFile)
    under a lock file, so other groups and keys, and changes other processes
    made in the meantime, stay; values of the system files are never copied
    in. Pending changes are also written when the object goes. A missing or
    unreadable file reads as empty. Malformed lines (no '=', an unterminated
    group header, an unknown escape) are skipped with a warning of the
    category "vx.config.core" and do not survive a rewrite of the user's
    file; comment lines do (with the entry or group they precede), and so do
    markers and unexpanded "[$e]" values. Values stay as read until
    reparseConfiguration(). Every operation locks the object, so one object
    and its groups may be used from several threads.
*/
#ifndef VCONFIG_H
#define VCONFIG_H

#include "vconfigbase.h"
#include "vconfiggroup.h"

#include <QMap>
#include <QStandardPaths>
#include <QString>

#include <memory>

class VConfigPrivate;

class VCONFIGCORE_EXPORT VConfig : public VConfigBase
{
public:
    enum OpenFlag
    {
        SimpleConfig = 0x00,
        IncludeGlobals = 0x01,
        CascadeConfig = 0x02,
        FullConfig = IncludeGlobals | CascadeConfig,
    };
    Q_DECLARE_FLAGS(OpenFlags, OpenFlag)

    explicit VConfig(
        const QString &file = QString(), OpenFlags mode = FullConfig, QStandardPaths::StandardLocation type = QStandardPaths::GenericConfigLocation);
    ~VConfig() override;

    VConfig(const VConfig &) = delete;
    VConfig &operator=(const VConfig &) = delete;

    /// The name as given (empty for an in-memory configuration).
    QString name() const;
    OpenFlags openFlags() const;
    QStandardPaths::StandardLocation locationType() const;
    /// The file that persistent changes are written to; empty when held in memory only.
    QString filePath() const;

    bool sync() override;
    /// Whether persistent changes wait for sync().
    bool isDirty() const;
    /// Writes pending changes, then reads every file again; changes that were not persistent are lost.
    void reparseConfiguration();

    QStringList groupList() const override;
    /// All keys and values of the group (empty map when it is absent); "" is the unnamed group.
    QMap<QString, QString> entryMap(const QString &group = QString()) const;

protected:
    bool hasGroupImpl(const QString &group) const override;
    VConfigGroup groupImpl(const QString &group) const override;
    void deleteGroupImpl(const QString &group, WriteConfigFlags flags) override;

private:
    std::shared_ptr<VConfigPrivate> d;
    friend class VConfigGroup;
    friend class VDesktopFile;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VConfig::OpenFlags)

#endif
