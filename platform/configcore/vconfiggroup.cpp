/*
 * Gives typed access to one group of a configuration whose values are all stored as text. Readers
 * fetch the raw string through rawEntry() and decode it, falling back to the caller's default;
 * writers encode first and hand the text to writeRaw(). A group is a light handle, a path plus a
 * shared pointer to the VConfigPrivate that holds the data, so groups of one configuration see
 * each other's changes. The VConfigPrivate methods expect its mutex to be held, so each method
 * here that calls one takes the lock itself and must not be called with it already held.
 */
#include "vconfiggroup.h"
#include "vconfig_p.h"
#include "vconfigcore_debug_p.h"
#include "vsharedconfig.h"

#include <QDir>

#include <limits>

namespace {
// Escapes the backslash as well as the separator, because decodeList() takes any character after a
// backslash literally. With ',' the items "a,b" and "c" become "a\,b,c".
QString encodeList(const QStringList &items, QChar separator, bool terminated)
{
    QString out;
    for (const QString &item : items) {
        for (QChar c : item) {
            if (c == u'\\' || c == separator) {
                out.append(u'\\');
            }
            out.append(c);
        }
        out.append(separator);
    }
    // The loop ends every item with a separator, so the plain form drops the last one. An empty
    // list has none to drop.
    if (!terminated && !out.isEmpty()) {
        out.chop(1);
    }
    return out;
}

// Reverses encodeList(). With terminated set, "a;b;" and "a;b" both give two items; without it,
// "a,b," gives three, the last one empty.
QStringList decodeList(const QString &raw, QChar separator, bool terminated)
{
    QStringList items;
    if (raw.isEmpty()) {
        return items;
    }
    QString current;
    bool pendingItem = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash at the very end has nothing to escape and is kept as an ordinary character
        // by the last branch.
        if (c == u'\\' && i + 1 < raw.size()) {
            current.append(raw.at(++i));
            pendingItem = true;
        } else if (c == separator) {
            items.append(current);
            current.clear();
            pendingItem = false;
        } else {
            current.append(c);
            pendingItem = true;
        }
    }
    // A ';' list ends with its separator; a ',' list has one more item after the last comma.
    if (pendingItem || !terminated) {
        items.append(current);
    }
    return items;
}

// Replaces the prefix just when it is the whole path or a '/' follows, so "~/x" expands while
// "~name/x" and "$HOMEX" come back unchanged.
QString expandHome(const QString &path)
{
    const auto replacePrefix = [&path](qsizetype length) -> std::optional<QString> {
        // The size test comes first: when the prefix is the whole path, at(length) would be out of
        // range.
        if (path.size() == length || path.at(length) == u'/') {
            return QDir::homePath() + path.mid(length);
        }
        return std::nullopt;
    };
    if (path.startsWith(u"$HOME")) {
        if (auto expanded = replacePrefix(5)) {
            return *expanded;
        }
    } else if (path.startsWith(u'~')) {
        if (auto expanded = replacePrefix(1)) {
            return *expanded;
        }
    }
    return path;
}

// Yields nullopt for unrecognised text, so callers can tell it from a stored false and use their
// default.
std::optional<bool> toBool(const QString &raw)
{
    const QString value = raw.trimmed().toLower();
    if (value == u"true" || value == u"1" || value == u"on" || value == u"yes") {
        return true;
    }
    if (value == u"false" || value == u"0" || value == u"off" || value == u"no") {
        return false;
    }
    return std::nullopt;
}

// Converts stored text to T, with the default standing in for text that does not parse. The bool
// branch has to precede the integral ones, since bool is an integral type too.
template <typename T> T fromString(const QString &raw, const T &aDefault)
{
    bool ok = false;
    if constexpr (std::is_same_v<T, bool>) {
        return toBool(raw).value_or(aDefault);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        const qlonglong value = raw.trimmed().toLongLong(&ok);
        // Parsing is done in 64 bits and then checked against T, so "3000000000" read as a 32-bit
        // int gives the default instead of a wrapped number.
        if (!ok || value < qlonglong(std::numeric_limits<T>::min()) || value > qlonglong(std::numeric_limits<T>::max())) {
            return aDefault;
        }
        return T(value);
    } else if constexpr (std::is_integral_v<T>) {
        const qulonglong value = raw.trimmed().toULongLong(&ok);
        if (!ok || value > qulonglong(std::numeric_limits<T>::max())) {
            return aDefault;
        }
        return T(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        const double value = raw.trimmed().toDouble(&ok);
        return ok ? T(value) : aDefault;
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return raw.toUtf8();
    } else if constexpr (std::is_same_v<T, QUrl>) {
        return QUrl(raw);
    } else if constexpr (std::is_same_v<T, QList<int>>) {
        QList<int> list;
        for (const QString &item : decodeList(raw, u',', false)) {
            const int value = item.trimmed().toInt(&ok);
            // One bad item rejects the whole list: "1,x,3" gives the default, not a list of two.
            if (!ok) {
                return aDefault;
            }
            list.append(value);
        }
        return list;
    } else if constexpr (std::is_same_v<T, QVariant>) {
        // The type of the default decides how the text is read; an invalid default names no type,
        // so the text is returned as a string.
        if (!aDefault.isValid()) {
            return QVariant(raw);
        }
        switch (aDefault.metaType().id()) {
        case QMetaType::QString:
            return QVariant(raw);
        case QMetaType::Bool: {
            const std::optional<bool> value = toBool(raw);
            return value ? QVariant(*value) : aDefault;
        }
        case QMetaType::QStringList:
            return QVariant(decodeList(raw, u',', false));
        case QMetaType::QByteArray:
            return QVariant(raw.toUtf8());
        default: {
            QVariant value(raw.trimmed());
            // A failed convert() leaves its own variant changed, so the default is returned in its
            // place.
            return value.convert(aDefault.metaType()) ? value : aDefault;
        }
        }
    }
}

// Counterpart of fromString(): the text made here must be readable there. As in that function,
// bool is tested before the integral types, or it would be written as a number.
template <typename T> QString toString(const T &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(value);
    } else if constexpr (std::is_same_v<T, double>) {
        // 17 significant digits are enough for any finite double to read back as the same value;
        // float needs 9.
        return QString::number(value, 'g', 17);
    } else if constexpr (std::is_same_v<T, float>) {
        return QString::number(value, 'g', 9);
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return QString::fromUtf8(value);
    } else if constexpr (std::is_same_v<T, QUrl>) {
        return value.toString();
    } else if constexpr (std::is_same_v<T, QList<int>>) {
        QStringList items;
        for (int item : value) {
            items.append(QString::number(item));
        }
        return items.join(u',');
    } else if constexpr (std::is_same_v<T, QVariant>) {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            return toString(value.toBool());
        case QMetaType::Double:
            return toString(value.toDouble());
        case QMetaType::QStringList:
            return encodeList(value.toStringList(), u',', false);
        case QMetaType::QByteArray:
            return QString::fromUtf8(value.toByteArray());
        default:
            // The warning does not stop the write: whatever toString() returns for such a value,
            // normally an empty string, is still stored.
            if (value.isValid() && !value.canConvert(QMetaType::fromType<QString>())) {
                qCWarning(VCONFIG_CORE) << "cannot store a value of type" << value.metaType().name();
            }
            return value.toString();
        }
    }
}
} // namespace

VConfigGroup::VConfigGroup() = default;

// Takes a newly allocated private object; the shared pointer d owns it from here on.
VConfigGroup::VConfigGroup(VConfigGroupPrivate *d)
    : d(d)
{
}

VConfigGroup::VConfigGroup(VConfigBase *master, QAnyStringView group)
    : VConfigGroup(static_cast<const VConfigBase *>(master), group)
{
}

// A null master leaves d unset, which makes the group invalid. The other public constructors that
// take a master end up here, so they accept null as well.
VConfigGroup::VConfigGroup(const VConfigBase *master, QAnyStringView group)
{
    if (master) {
        d = master->groupImpl(group.toString()).d;
    }
}

VConfigGroup::VConfigGroup(const QExplicitlySharedDataPointer<VSharedConfig> &master, QAnyStringView group)
    : VConfigGroup(static_cast<const VConfigBase *>(master.data()), group)
{
}

// A copy points to the same private object and so names the same group of the same configuration;
// no entries are copied.
VConfigGroup::VConfigGroup(const VConfigGroup &other) = default;
VConfigGroup &VConfigGroup::operator=(const VConfigGroup &other) = default;
VConfigGroup::~VConfigGroup() = default;

bool VConfigGroup::isValid() const
{
    return d && d->config;
}

QString VConfigGroup::name() const
{
    if (!isValid()) {
        return QString();
    }
    // The path of a nested group joins its parts with the separator, and section(-1) picks the
    // last: "A" + separator + "B" gives "B".
    return d->path.isEmpty() ? QStringLiteral("<default>") : d->path.section(VConfigGroupSeparator, -1);
}

bool VConfigGroup::exists() const
{
    if (!isValid()) {
        return false;
    }
    QMutexLocker locker(&d->config->mutex);
    return d->config->groupHasEntries(d->path);
}

VConfig *VConfigGroup::config() const
{
    if (!isValid()) {
        return nullptr;
    }
    QMutexLocker locker(&d->config->mutex);
    return d->config->owner;
}

// Common source of the readers. Both an invalid group and an absent key give nullopt, while a key
// stored with an empty value gives an empty string, which does not trigger the default. The lock
// ends with this call, so decoding runs on the returned string without it.
std::optional<QString> VConfigGroup::rawEntry(QAnyStringView key) const
{
    if (!isValid()) {
        return std::nullopt;
    }
    QMutexLocker locker(&d->config->mutex);
    return d->config->value(d->path, key.toString());
}

// Common end of the writers. The flags go on to setValue() unchanged, and an invalid group drops
// the value with a warning.
void VConfigGroup::writeRaw(QAnyStringView key, const QString &value, WriteConfigFlags flags)
{
    if (!isValid()) {
        qCWarning(VCONFIG_CORE) << "writing" << key.toString() << "to an invalid group";
        return;
    }
    QMutexLocker locker(&d->config->mutex);
    d->config->setValue(d->path, key.toString(), value, flags);
}

QString VConfigGroup::readEntry(QAnyStringView key, const QString &aDefault) const
{
    return rawEntry(key).value_or(aDefault);
}

// With the null default that the header declares, an absent key gives a null QString.
QString VConfigGroup::readEntry(QAnyStringView key, const char *aDefault) const
{
    if (std::optional<QString> raw = rawEntry(key)) {
        return *raw;
    }
    return QString::fromUtf8(aDefault);
}

QStringList VConfigGroup::readEntry(QAnyStringView key, const QStringList &aDefault) const
{
    if (std::optional<QString> raw = rawEntry(key)) {
        return decodeList(*raw, u',', false);
    }
    return aDefault;
}

// The default covers two cases: no entry here, and text that does not convert inside fromString().
template <VConfigValue T> T VConfigGroup::readEntry(QAnyStringView key, const T &aDefault) const
{
    if (std::optional<QString> raw = rawEntry(key)) {
        return fromString<T>(*raw, aDefault);
    }
    return aDefault;
}

QString VConfigGroup::readPathEntry(QAnyStringView key, const QString &aDefault) const
{
    if (std::optional<QString> raw = rawEntry(key)) {
        return expandHome(*raw);
    }
    return aDefault;
}

// The list is split before the paths are expanded, so a comma or backslash in the home folder's
// own name cannot break an item apart.
QStringList VConfigGroup::readPathEntry(QAnyStringView key, const QStringList &aDefault) const
{
    std::optional<QString> raw = rawEntry(key);
    if (!raw) {
        return aDefault;
    }
    QStringList paths = decodeList(*raw, u',', false);
    for (QString &path : paths) {
        path = expandHome(path);
    }
    return paths;
}

QStringList VConfigGroup::readXdgListEntry(QAnyStringView key, const QStringList &aDefault) const
{
    if (std::optional<QString> raw = rawEntry(key)) {
        return decodeList(*raw, u';', true);
    }
    return aDefault;
}

void VConfigGroup::writeEntry(QAnyStringView key, const QString &value, WriteConfigFlags flags)
{
    writeRaw(key, value, flags);
}

void VConfigGroup::writeEntry(QAnyStringView key, const char *value, WriteConfigFlags flags)
{
    writeRaw(key, QString::fromUtf8(value), flags);
}

void VConfigGroup::writeEntry(QAnyStringView key, const QStringList &value, WriteConfigFlags flags)
{
    writeRaw(key, encodeList(value, u',', false), flags);
}

template <VConfigValue T> void VConfigGroup::writeEntry(QAnyStringView key, const T &value, WriteConfigFlags flags)
{
    writeRaw(key, toString<T>(value), flags);
}

void VConfigGroup::writePathEntry(QAnyStringView key, const QString &path, WriteConfigFlags flags)
{
    writeRaw(key, path, flags);
}

void VConfigGroup::writePathEntry(QAnyStringView key, const QStringList &paths, WriteConfigFlags flags)
{
    writeRaw(key, encodeList(paths, u',', false), flags);
}

void VConfigGroup::writeXdgListEntry(QAnyStringView key, const QStringList &value, WriteConfigFlags flags)
{
    writeRaw(key, encodeList(value, u';', true), flags);
}

bool VConfigGroup::hasKey(QAnyStringView key) const
{
    return rawEntry(key).has_value();
}

// The keys come from a QMap and are therefore sorted, not in file order.
QStringList VConfigGroup::keyList() const
{
    return entryMap().keys();
}

QMap<QString, QString> VConfigGroup::entryMap() const
{
    if (!isValid()) {
        return {};
    }
    QMutexLocker locker(&d->config->mutex);
    return d->config->entryMap(d->path);
}

// On an invalid group this does nothing and, unlike writeRaw(), logs nothing.
void VConfigGroup::deleteEntry(QAnyStringView key, WriteConfigFlags flags)
{
    if (!isValid()) {
        return;
    }
    QMutexLocker locker(&d->config->mutex);
    d->config->removeValue(d->path, key.toString(), flags);
}

void VConfigGroup::deleteGroup(WriteConfigFlags flags)
{
    if (!isValid()) {
        return;
    }
    QMutexLocker locker(&d->config->mutex);
    d->config->removeGroup(d->path, flags);
}

QStringList VConfigGroup::groupList() const
{
    if (!isValid()) {
        return {};
    }
    QMutexLocker locker(&d->config->mutex);
    // The unnamed group reports no children; the top-level groups are not listed as being below
    // it.
    return d->path.isEmpty() ? QStringList() : d->config->childGroups(d->path);
}

// Acts on the shared configuration, so pending changes of its other groups are written too, not
// just those of this one.
bool VConfigGroup::sync()
{
    if (!isValid()) {
        return false;
    }
    QMutexLocker locker(&d->config->mutex);
    return d->config->syncLocked();
}

// Takes no lock here, because exists() locks the mutex itself and a QMutex is not recursive.
// Building the child handle adds nothing to the store.
bool VConfigGroup::hasGroupImpl(const QString &group) const
{
    if (!isValid()) {
        return false;
    }
    const VConfigGroup child = groupImpl(group);
    return child.exists();
}

// Builds a handle whether or not the group has entries; sharing the config pointer keeps the data
// alive for as long as the handle exists.
VConfigGroup VConfigGroup::groupImpl(const QString &group) const
{
    if (!isValid()) {
        return VConfigGroup();
    }
    auto *priv = new VConfigGroupPrivate;
    priv->config = d->config;
    // Below the unnamed group the name is used alone, giving a top-level group. Joining it to the
    // empty path would put a separator in front and name a different group.
    priv->path = d->path.isEmpty() ? group : d->path + VConfigGroupSeparator + group;
    return VConfigGroup(priv);
}

// Like hasGroupImpl(), leaves locking to the child's own method.
void VConfigGroup::deleteGroupImpl(const QString &group, WriteConfigFlags flags)
{
    VConfigGroup child = groupImpl(group);
    child.deleteGroup(flags);
}

// The template bodies are visible in this file alone, so the types callers may use are
// instantiated here to match the header's extern declarations. A new value type needs an entry in
// both lists and in the VConfigValue concept, and a branch in fromString() and toString() unless
// an existing one covers it.
#define VCONFIGGROUP_INSTANTIATE(T)                                                                                                                            \
    template VCONFIGCORE_EXPORT T VConfigGroup::readEntry<T>(QAnyStringView, const T &) const;                                                                 \
    template VCONFIGCORE_EXPORT void VConfigGroup::writeEntry<T>(QAnyStringView, const T &, WriteConfigFlags);
VCONFIGGROUP_INSTANTIATE(bool)
VCONFIGGROUP_INSTANTIATE(int)
VCONFIGGROUP_INSTANTIATE(unsigned int)
VCONFIGGROUP_INSTANTIATE(long)
VCONFIGGROUP_INSTANTIATE(unsigned long)
VCONFIGGROUP_INSTANTIATE(long long)
VCONFIGGROUP_INSTANTIATE(unsigned long long)
VCONFIGGROUP_INSTANTIATE(double)
VCONFIGGROUP_INSTANTIATE(float)
VCONFIGGROUP_INSTANTIATE(QByteArray)
VCONFIGGROUP_INSTANTIATE(QVariant)
VCONFIGGROUP_INSTANTIATE(QList<int>)
VCONFIGGROUP_INSTANTIATE(QUrl)
