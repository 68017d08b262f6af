/*
    Vexa::UDSEntry: one directory entry as a worker reports it.
*/
#ifndef VEXA_UDSENTRY_H
#define VEXA_UDSENTRY_H

#include "vexacore_export.h"

#include <QDataStream>
#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

#include <sys/stat.h>

namespace Vexa {
/// The type of every size and offset in transfers.
using filesize_t = qulonglong;

class VEXACORE_TESTS_EXPORT UDSEntryPrivate;

/**
 * A directory entry: an ordered list of fields, each a numeric field id
 * holding either a string or a signed 64-bit number.
 *
 * The type of a field is encoded in its id (UDS_STRING, UDS_NUMBER, UDS_TIME
 * bits). Entries are implicitly shared and copy on write. Lookups scan the
 * fields from the front, which is faster than any map for the ten to twenty
 * fields an entry carries.
 */
class VEXACORE_EXPORT UDSEntry
{
public:
    /// Field ids: the low 24 bits number the field, bits 24 to 26 give its type.
    enum FieldId : uint
    {
        UDS_STRING = 0x01000000,
        UDS_NUMBER = 0x02000000,
        /// A number of seconds since 1970-01-01 00:00 UTC.
        UDS_TIME = 0x04000000 | UDS_NUMBER,

        UDS_SIZE = 1 | UDS_NUMBER,
        UDS_SIZE_LARGE = 2 | UDS_NUMBER,
        UDS_USER = 3 | UDS_STRING,
        UDS_ICON_NAME = 4 | UDS_STRING,
        UDS_GROUP = 5 | UDS_STRING,
        UDS_NAME = 6 | UDS_STRING,
        UDS_LOCAL_PATH = 7 | UDS_STRING,
        /// 1 hidden, 0 shown; absent means the name decides.
        UDS_HIDDEN = 8 | UDS_NUMBER,
        /// Permission bits, the low 12 bits of a file mode.
        UDS_ACCESS = 9 | UDS_NUMBER,
        UDS_MODIFICATION_TIME = 10 | UDS_TIME,
        UDS_ACCESS_TIME = 11 | UDS_TIME,
        UDS_CREATION_TIME = 12 | UDS_TIME,
        /// File type bits of a file mode (the 0xF000 part).
        UDS_FILE_TYPE = 13 | UDS_NUMBER,
        UDS_LINK_DEST = 14 | UDS_STRING,
        UDS_URL = 15 | UDS_STRING,
        UDS_MIME_TYPE = 16 | UDS_STRING,
        UDS_GUESSED_MIME_TYPE = 17 | UDS_STRING,
        UDS_XML_PROPERTIES = 18 | UDS_STRING,
        UDS_EXTENDED_ACL = 19 | UDS_NUMBER,
        UDS_ACL_STRING = 20 | UDS_STRING,
        UDS_DEFAULT_ACL_STRING = 21 | UDS_STRING,
        UDS_DISPLAY_NAME = 22 | UDS_STRING,
        UDS_TARGET_URL = 23 | UDS_STRING,
        UDS_DISPLAY_TYPE = 24 | UDS_STRING,
        /// Comma-separated overlay icon names.
        UDS_ICON_OVERLAY_NAMES = 25 | UDS_STRING,
        UDS_COMMENT = 26 | UDS_STRING,
        UDS_DEVICE_ID = 27 | UDS_NUMBER,
        UDS_INODE = 28 | UDS_NUMBER,
        UDS_RECURSIVE_SIZE = 29 | UDS_NUMBER,
        UDS_LOCAL_USER_ID = 30 | UDS_NUMBER,
        UDS_LOCAL_GROUP_ID = 31 | UDS_NUMBER,

        /// Protocol-specific extra fields: UDS_EXTRA + i for the i-th extra
        /// field of the protocol description, always as a string.
        UDS_EXTRA = 100 | UDS_STRING,
        UDS_EXTRA_END = 140 | UDS_STRING,
    };

    UDSEntry();
    /// An entry for a local file from its status, with ten fields.
    UDSEntry(const struct stat &buff, const QString &name);
    UDSEntry(const UDSEntry &other);
    UDSEntry(UDSEntry &&other) noexcept;
    ~UDSEntry();
    UDSEntry &operator=(const UDSEntry &other);
    UDSEntry &operator=(UDSEntry &&other) noexcept;

    /// The string of the first field @p field; empty when there is none.
    QString stringValue(uint field) const;
    /// The number of the first field @p field, or @p defaultValue when there is none.
    long long numberValue(uint field, long long defaultValue = 0) const;

    bool isDir() const;
    bool isLink() const;

    void reserve(int size);

    /// Appends a field without looking for an existing one: the caller makes
    /// sure @p field is new and is a string field.
    void fastInsert(uint field, const QString &value);
    void fastInsert(uint field, QString &&value);
    /// Appends a number field without looking for an existing one.
    void fastInsert(uint field, long long value);

    /// Sets the first field @p field in its place, or appends it.
    void replace(uint field, const QString &value);
    void replace(uint field, long long value);

    QList<uint> fields() const;
    int count() const;
    bool contains(uint field) const;
    void clear();

private:
    friend class UDSEntryPrivate;
    QSharedDataPointer<UDSEntryPrivate> d;
};

VEXACORE_EXPORT bool operator==(const UDSEntry &entry, const UDSEntry &other);
VEXACORE_EXPORT bool operator!=(const UDSEntry &entry, const UDSEntry &other);

/// A batch of entries as a worker sends it.
using UDSEntryList = QList<UDSEntry>;
} // namespace Vexa

Q_DECLARE_TYPEINFO(Vexa::UDSEntry, Q_RELOCATABLE_TYPE);

VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const Vexa::UDSEntry &a);
/// Reads an entry. A count that promises more fields than the stream holds
/// costs no memory, and a truncated stream is left in its read-past-end status.
VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, Vexa::UDSEntry &a);
VEXACORE_EXPORT QDebug operator<<(QDebug stream, const Vexa::UDSEntry &entry);

/// A list of entries in the standard list form (count, then the entries).
VEXACORE_EXPORT QDataStream &operator<<(QDataStream &s, const Vexa::UDSEntryList &list);
/// Reads a list of entries; like the entry reader it never reserves more
/// than the stream can hold, and an entry that fails to read empties the list.
VEXACORE_EXPORT QDataStream &operator>>(QDataStream &s, Vexa::UDSEntryList &list);

Q_DECLARE_METATYPE(Vexa::UDSEntry)

#endif
