/*
    A named group of a configuration.

    A group shares the data of its configuration: it stays usable (and its
    changes still reach the file) after the VConfig it came from is gone.
    Lists are stored ',' separated with "\," for a comma inside an item;
    XDG lists ';' separated and ';' terminated with "\;". An empty value is
    the empty list (so a list of one empty item reads back empty). readEntry
    gives the default when the key is absent or its value does not convert;
    bool reads "true/false", "1/0", "on/off", "yes/no" in any case.
*/
#ifndef VCONFIGGROUP_H
#define VCONFIGGROUP_H

#include "vconfigbase.h"

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <concepts>
#include <optional>

class VConfig;
class VConfigGroupPrivate;
class VSharedConfig;

/// Value types readEntry and writeEntry convert to and from text.
template <typename T>
concept VConfigValue = std::same_as<T, bool> || std::same_as<T, int> || std::same_as<T, unsigned int> || std::same_as<T, long> || std::same_as<T,
    unsigned long> || std::same_as<T, long long> || std::same_as<T, unsigned long long> || std::same_as<T, double> || std::same_as<T, float> || std::same_as<T,
    QByteArray> || std::same_as<T, QVariant> || std::same_as<T, QList<int>> || std::same_as<T, QUrl>;

class VCONFIGCORE_EXPORT VConfigGroup : public VConfigBase
{
public:
    /// An invalid group: reads give the defaults, writes are dropped.
    VConfigGroup();
    /// The group @p group of @p master (a configuration, or a group for a group below it).
    VConfigGroup(VConfigBase *master, QAnyStringView group);
    VConfigGroup(const VConfigBase *master, QAnyStringView group);
    VConfigGroup(const QExplicitlySharedDataPointer<VSharedConfig> &master, QAnyStringView group);
    VConfigGroup(const VConfigGroup &other);
    VConfigGroup &operator=(const VConfigGroup &other);
    ~VConfigGroup() override;

    bool isValid() const;
    /// The group's own name (the last part for a nested group).
    QString name() const;
    /// Whether the group holds entries.
    bool exists() const;
    /// The configuration the group belongs to; null once that object is destroyed.
    VConfig *config() const;

    QString readEntry(QAnyStringView key, const QString &aDefault) const;
    QString readEntry(QAnyStringView key, const char *aDefault = nullptr) const;
    QStringList readEntry(QAnyStringView key, const QStringList &aDefault) const;
    template <VConfigValue T> T readEntry(QAnyStringView key, const T &aDefault) const;

    /// The value with a leading "$HOME" or "~" (alone or before '/') replaced by the home folder.
    QString readPathEntry(QAnyStringView key, const QString &aDefault) const;
    QStringList readPathEntry(QAnyStringView key, const QStringList &aDefault) const;
    QStringList readXdgListEntry(QAnyStringView key, const QStringList &aDefault = QStringList()) const;

    void writeEntry(QAnyStringView key, const QString &value, WriteConfigFlags flags = Normal);
    void writeEntry(QAnyStringView key, const char *value, WriteConfigFlags flags = Normal);
    void writeEntry(QAnyStringView key, const QStringList &value, WriteConfigFlags flags = Normal);
    template <VConfigValue T> void writeEntry(QAnyStringView key, const T &value, WriteConfigFlags flags = Normal);

    /// Paths are written as given.
    void writePathEntry(QAnyStringView key, const QString &path, WriteConfigFlags flags = Normal);
    void writePathEntry(QAnyStringView key, const QStringList &paths, WriteConfigFlags flags = Normal);
    void writeXdgListEntry(QAnyStringView key, const QStringList &value, WriteConfigFlags flags = Normal);

    bool hasKey(QAnyStringView key) const;
    /// The keys of the group (localized variants "Key[xx]" are not listed apart).
    QStringList keyList() const;
    QMap<QString, QString> entryMap() const;
    void deleteEntry(QAnyStringView key, WriteConfigFlags flags = Normal);
    /// Removes this group and everything in it.
    void deleteGroup(WriteConfigFlags flags = Normal);
    using VConfigBase::deleteGroup;

    QStringList groupList() const override;
    bool sync() override;

protected:
    bool hasGroupImpl(const QString &group) const override;
    VConfigGroup groupImpl(const QString &group) const override;
    void deleteGroupImpl(const QString &group, WriteConfigFlags flags) override;

private:
    explicit VConfigGroup(VConfigGroupPrivate *d);
    std::optional<QString> rawEntry(QAnyStringView key) const;
    void writeRaw(QAnyStringView key, const QString &value, WriteConfigFlags flags);

    QExplicitlySharedDataPointer<VConfigGroupPrivate> d;
    friend class VConfig;
};

#define VCONFIGGROUP_DECLARE(T)                                                                                                                                \
    extern template VCONFIGCORE_EXPORT T VConfigGroup::readEntry<T>(QAnyStringView, const T &) const;                                                          \
    extern template VCONFIGCORE_EXPORT void VConfigGroup::writeEntry<T>(QAnyStringView, const T &, WriteConfigFlags);
VCONFIGGROUP_DECLARE(bool)
VCONFIGGROUP_DECLARE(int)
VCONFIGGROUP_DECLARE(unsigned int)
VCONFIGGROUP_DECLARE(long)
VCONFIGGROUP_DECLARE(unsigned long)
VCONFIGGROUP_DECLARE(long long)
VCONFIGGROUP_DECLARE(unsigned long long)
VCONFIGGROUP_DECLARE(double)
VCONFIGGROUP_DECLARE(float)
VCONFIGGROUP_DECLARE(QByteArray)
VCONFIGGROUP_DECLARE(QVariant)
VCONFIGGROUP_DECLARE(QList<int>)
VCONFIGGROUP_DECLARE(QUrl)
#undef VCONFIGGROUP_DECLARE

#endif
