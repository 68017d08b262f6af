/*
 * Pins down how a UDSEntry, an ordered list of string and number fields tagged with ids, behaves
 * in memory, in a QDataStream and in debug output. Helpers encode and decode entries; the tests
 * compare the bytes with hand-written ones and feed cut, damaged and random data to the reader.
 * Data in memory and data from a sequential device take different read paths, which must agree on
 * entries, status and position. The last tests look into UDSEntryPrivate to see how compactly
 * decoded entries are stored.
 */
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include "udsentry.h"
#include "udsentry_p.h"

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using Vexa::UDSEntry;
using Vexa::UDSEntryList;

namespace {
// Uses the default version and byte order of the stream, so the result can be compared with bytes
// written by hand through another default stream.
QByteArray encode(const UDSEntry &entry)
{
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    s << entry;
    return data;
}

// Returns whatever was read even when the stream failed; callers that feed bad data must ask for
// the status to tell the two apart.
UDSEntry decode(const QByteArray &data, QDataStream::Status *status = nullptr)
{
    QDataStream s(data);
    UDSEntry entry;
    s >> entry;
    if (status) {
        *status = s.status();
    }
    return entry;
}

// Ten fields, strings and numbers mixed. Tests rely on the count of 10 and on UDS_COMMENT being
// absent, since they add it themselves.
UDSEntry sampleEntry()
{
    UDSEntry entry;
    entry.reserve(10);
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("report.txt"));
    // Larger than 2^32, so a reader or writer that keeps 32 bits loses it.
    entry.fastInsert(UDSEntry::UDS_SIZE, 123456789012LL);
    entry.fastInsert(UDSEntry::UDS_USER, QStringLiteral("alice"));
    entry.fastInsert(UDSEntry::UDS_GROUP, QStringLiteral("staff"));
    entry.fastInsert(UDSEntry::UDS_FILE_TYPE, 0x8000);
    entry.fastInsert(UDSEntry::UDS_ACCESS, 0644);
    entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 1700000000);
    entry.fastInsert(UDSEntry::UDS_MIME_TYPE, QStringLiteral("text/plain"));
    // The last character lies outside the basic plane and takes two UTF-16 units, so this text has
    // 9 units, or 18 bytes in the stream, for 8 characters.
    entry.fastInsert(UDSEntry::UDS_DISPLAY_NAME, QString::fromUtf8("r\xc3\xa9port \xf0\x9f\x93\x84"));
    entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, -1);
    return entry;
}

// Turns an entry into text. Besides checking the debug form, this serves as a strict comparison of
// two entries: it shows the order of the fields, which operator== ignores.
QString debugString(const UDSEntry &entry, bool quote = true)
{
    QString out;
    QDebug dbg(&out);
    // Without this the state saver puts back the separating blank after " ]".
    dbg.nospace();
    if (!quote) {
        dbg.noquote();
    }
    dbg << entry;
    return out;
}

// A socket-like device: no random access, so entries are read field by
// field through the stream instead of straight from memory.
class SequentialDevice : public QIODevice
{
public:
    explicit SequentialDevice(const QByteArray &data)
        : m_data(data)
    {
        // Unbuffered keeps QIODevice from reading ahead, so that the position reflects what the
        // stream asked for.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override
    {
        return true;
    }
    qint64 bytesAvailable() const override
    {
        // Counts the bytes not yet handed out plus those the base class still holds, for example
        // after a peek. Without the second part consumed() would count held bytes as read.
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }
    qint64 consumed() const
    {
        return m_data.size() - bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // At the end of the data this is 0, so the copy is empty and the stream sees a short read.
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_pos);
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override
    {
        return -1;
    }

private:
    QByteArray m_data;
    // Offset of the next byte to hand out. It moves forward in readData() alone and never passes
    // the end of m_data.
    qint64 m_pos = 0;
};

// Version and byte order are not stored in the bytes, so a reader has to set the same two values
// before it reads.
QByteArray encodeWith(const UDSEntry &entry, int version, QDataStream::ByteOrder order)
{
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    s.setVersion(version);
    s.setByteOrder(order);
    s << entry;
    return data;
}

// Writes the field count as given, followed by whatever body writes. Nothing ties the two
// together, which lets a test announce more fields than it supplies.
QByteArray rawFields(quint32 count, const std::function<void(QDataStream &)> &body)
{
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    s << count;
    body(s);
    return data;
}
} // namespace

// The tests build their own entries, but the reader keeps a string cache per thread. Texts read by
// an earlier test can still be in it, so checks on sharing have to allow for that.
class UDSEntryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyEntry();
    void fromStat();
    void fromStatOfFolder();
    void replaceKeepsPlace();
    void fastInsertDuplicates();
    void lookupsOfAbsentAndMismatchedFields();
    void isLink();
    void untypedFieldIsWrittenAndDropped();
    void equality_data();
    void equality();
    void copyOnWrite();
    void roundTrip();
    void streamKeepsInsertionOrder();
    void replaceMembersOfMismatchedRecords();
    void readReplacesContents();
    void readerSharesRepeatedStrings();
    void debugForm();
    void metaTypes();
    void listRoundTrip();
    void countBeyondData();
    void hostileCounts();
    void truncatedEntries();
    void truncatedLists();
    void streamAlreadyFailing();
    void randomInput();
    void byteOrdersAndVersions_data();
    void byteOrdersAndVersions();
    void memoryAndSocketReadersAgree();
    void socketReaderSharesStrings();
    void readingOnOtherThreads();
    void numbersOfEveryWidth_data();
    void numbersOfEveryWidth();
    void decodedEntriesAreCompact_data();
    void decodedEntriesAreCompact();
};

void UDSEntryTest::emptyEntry()
{
    const QByteArray data = encode(UDSEntry());
    // An empty entry is just its field count, a 32-bit zero, with nothing after it.
    QCOMPARE(data, QByteArray(4, '\0'));
    QDataStream::Status status;
    const UDSEntry read = decode(data, &status);
    QCOMPARE(status, QDataStream::Ok);
    QCOMPARE(read.count(), 0);
    QVERIFY(read == UDSEntry());
}

void UDSEntryTest::fromStat()
{
    struct stat buff = {};
    buff.st_size = 4096;
    buff.st_dev = 2049;
    buff.st_ino = 77;
    // Mixes the file type with permission and special bits to show that they are split: the type
    // field must get 0x8000 and the access field 06755 | 01000 = 07755.
    buff.st_mode = S_IFREG | 06755 | 01000;
    buff.st_mtime = 1600000000;
    buff.st_atime = 1600000100;
    // Set so that the check for UDS_CREATION_TIME below means something: the status change time
    // must not be passed off as a creation time.
    buff.st_ctime = 42;
    // This is 2^32 - 2, which a signed 32-bit integer would turn into -2.
    buff.st_uid = 4294967294u;
    buff.st_gid = 100;
    const UDSEntry entry(buff, QStringLiteral("a.out"));

    const QList<uint> expectedOrder { UDSEntry::UDS_NAME, UDSEntry::UDS_SIZE, UDSEntry::UDS_DEVICE_ID, UDSEntry::UDS_INODE, UDSEntry::UDS_FILE_TYPE,
        UDSEntry::UDS_ACCESS, UDSEntry::UDS_MODIFICATION_TIME, UDSEntry::UDS_ACCESS_TIME, UDSEntry::UDS_LOCAL_USER_ID, UDSEntry::UDS_LOCAL_GROUP_ID };
    // The order matters because the stream writes fields in the order they were inserted.
    QCOMPARE(entry.fields(), expectedOrder);
    QCOMPARE(entry.stringValue(UDSEntry::UDS_NAME), QStringLiteral("a.out"));
    QCOMPARE(entry.numberValue(UDSEntry::UDS_SIZE), 4096);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_DEVICE_ID), 2049);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_INODE), 77);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_FILE_TYPE), 0x8000);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_ACCESS), 07755);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_MODIFICATION_TIME), 1600000000);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_ACCESS_TIME), 1600000100);
    // Ids are unsigned: a large uid must not come out negative.
    QCOMPARE(entry.numberValue(UDSEntry::UDS_LOCAL_USER_ID), 4294967294LL);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_LOCAL_GROUP_ID), 100);
    QVERIFY(!entry.contains(UDSEntry::UDS_CREATION_TIME));
    QVERIFY(!entry.isDir());
}

void UDSEntryTest::fromStatOfFolder()
{
    struct stat buff;
    QVERIFY(::stat(QFile::encodeName(QDir::tempPath()).constData(), &buff) == 0);
    const UDSEntry entry(buff, QStringLiteral("tmp"));
    // A folder gets the same ten fields as a regular file; the size is not left out.
    QCOMPARE(entry.count(), 10);
    QVERIFY(entry.isDir());
    // The mask keeps the permission, set-id and sticky bits and removes the type: a mode of 041777
    // gives 01777.
    QCOMPARE(entry.numberValue(UDSEntry::UDS_ACCESS), static_cast<long long>(buff.st_mode & 07777));
}

void UDSEntryTest::replaceKeepsPlace()
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("old"));
    entry.fastInsert(UDSEntry::UDS_SIZE, 1);
    entry.replace(UDSEntry::UDS_NAME, QStringLiteral("new"));
    // The name was replaced where it stood. Had it been removed and appended, UDS_SIZE would come
    // first.
    QCOMPARE(entry.fields(), (QList<uint> { UDSEntry::UDS_NAME, UDSEntry::UDS_SIZE }));
    QCOMPARE(entry.stringValue(UDSEntry::UDS_NAME), QStringLiteral("new"));

    entry.replace(UDSEntry::UDS_SIZE, 99);
    QCOMPARE(entry.count(), 2);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_SIZE), 99);

    UDSEntry other;
    other.fastInsert(UDSEntry::UDS_SIZE, 1);
    // The id is not there yet, so replace appends a new field after the existing one.
    other.replace(UDSEntry::UDS_NAME, QStringLiteral("appended"));
    QCOMPARE(other.fields(), (QList<uint> { UDSEntry::UDS_SIZE, UDSEntry::UDS_NAME }));
    // Only the string member is set: the number stays the string-field marker.
    QCOMPARE(other.numberValue(UDSEntry::UDS_NAME), std::numeric_limits<long long>::min());
}

void UDSEntryTest::fastInsertDuplicates()
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("first"));
    // fastInsert does not look for an existing field, so both names are stored. Callers have to
    // know that the id is new, or use replace.
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("second"));
    QCOMPARE(entry.count(), 2);
    QCOMPARE(entry.stringValue(UDSEntry::UDS_NAME), QStringLiteral("first"));
    entry.replace(UDSEntry::UDS_NAME, QStringLiteral("third"));
    QCOMPARE(entry.count(), 2);
    // Lookup and replace both stop at the first match: "third" took the place of "first", while
    // "second" is still stored behind it and cannot be seen through stringValue.
    QCOMPARE(entry.stringValue(UDSEntry::UDS_NAME), QStringLiteral("third"));
}

void UDSEntryTest::lookupsOfAbsentAndMismatchedFields()
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("x"));
    entry.fastInsert(UDSEntry::UDS_SIZE, 5);
    // The default is returned because the field is absent. Two lines down the field exists as a
    // string, so its marker comes back and the -1 is ignored.
    QCOMPARE(entry.numberValue(UDSEntry::UDS_ACCESS, -1), -1);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_ACCESS), 0);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_NAME, -1), std::numeric_limits<long long>::min());
    QVERIFY(entry.stringValue(UDSEntry::UDS_USER).isEmpty());
    // A number field has no text, and asking for it gives a null string rather than the digits.
    QVERIFY(entry.stringValue(UDSEntry::UDS_SIZE).isNull());
    QVERIFY(!entry.isDir());
    QVERIFY(!entry.contains(UDSEntry::UDS_USER));
    QVERIFY(entry.contains(UDSEntry::UDS_SIZE));
}

void UDSEntryTest::isLink()
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_LINK_DEST, QString());
    // A link destination that is present but empty does not make a link; the text has to be
    // non-empty.
    QVERIFY(!entry.isLink());
    entry.replace(UDSEntry::UDS_LINK_DEST, QStringLiteral("/target"));
    QVERIFY(entry.isLink());
}

void UDSEntryTest::untypedFieldIsWrittenAndDropped()
{
    // 66 in decimal, as the debug text below shows. The id carries no type bits, so neither writer
    // nor reader can tell what kind of value belongs to it.
    const uint untyped = 0x00000042;
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("a"));
    entry.fastInsert(untyped, 7);
    entry.fastInsert(UDSEntry::UDS_SIZE, 3);

    QByteArray expected;
    {
        QDataStream s(&expected, QIODevice::WriteOnly);
        // The announced count is 3 and includes the untyped field, but its value 7 is not written.
        // The next id follows directly, which is how the reader stays in step after dropping the
        // field.
        s << quint32(3) << quint32(UDSEntry::UDS_NAME) << QStringLiteral("a") << quint32(untyped) << quint32(UDSEntry::UDS_SIZE) << qint64(3);
    }
    QCOMPARE(encode(entry), expected);

    QDataStream::Status status;
    const UDSEntry read = decode(expected, &status);
    QCOMPARE(status, QDataStream::Ok);
    QCOMPARE(read.fields(), (QList<uint> { UDSEntry::UDS_NAME, UDSEntry::UDS_SIZE }));
    QCOMPARE(read.numberValue(UDSEntry::UDS_SIZE), 3);
    QCOMPARE(debugString(entry), QStringLiteral("[ \"UDS_NAME\"=\"a\" \"Unknown uds field 66\"= \"UDS_SIZE\"=3 ]"));
}

void UDSEntryTest::equality_data()
{
    QTest::addColumn<UDSEntry>("left");
    QTest::addColumn<UDSEntry>("right");
    QTest::addColumn<bool>("equal");

    // The common left side of most rows; the entries below differ from it in one respect.
    UDSEntry nameSize;
    nameSize.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("x"));
    nameSize.fastInsert(UDSEntry::UDS_SIZE, 5);
    nameSize.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 100);
    UDSEntry reordered;
    reordered.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 100);
    reordered.fastInsert(UDSEntry::UDS_SIZE, 5);
    reordered.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("x"));
    UDSEntry otherTime = nameSize;
    otherTime.replace(UDSEntry::UDS_MODIFICATION_TIME, 101);
    UDSEntry otherName = nameSize;
    otherName.replace(UDSEntry::UDS_NAME, QStringLiteral("xy"));
    UDSEntry fewer;
    fewer.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("x"));
    fewer.fastInsert(UDSEntry::UDS_SIZE, 5);
    UDSEntry otherId = fewer;
    // Brings the count back to 3 with the same number 100 as in nameSize but under another id, so
    // neither count nor values can explain the difference.
    otherId.fastInsert(UDSEntry::UDS_ACCESS_TIME, 100);

    QTest::newRow("empty") << UDSEntry() << UDSEntry() << true;
    QTest::newRow("same") << nameSize << UDSEntry(nameSize) << true;
    QTest::newRow("reordered") << nameSize << reordered << true;
    QTest::newRow("time differs") << nameSize << otherTime << false;
    QTest::newRow("string differs") << nameSize << otherName << false;
    QTest::newRow("count differs") << nameSize << fewer << false;
    QTest::newRow("id differs") << nameSize << otherId << false;
    QTest::newRow("empty vs filled") << UDSEntry() << fewer << false;
}

void UDSEntryTest::equality()
{
    QFETCH(UDSEntry, left);
    QFETCH(UDSEntry, right);
    QFETCH(bool, equal);
    QCOMPARE(left == right, equal);
    // Compared both ways because an implementation that walks the fields of one side could miss
    // what is found on the other side alone.
    QCOMPARE(right == left, equal);
    QCOMPARE(left != right, !equal);
}

void UDSEntryTest::copyOnWrite()
{
    UDSEntry original = sampleEntry();
    UDSEntry copy = original;
    // The two entries may share their data until this point; a write to the copy has to separate
    // them first.
    copy.replace(UDSEntry::UDS_NAME, QStringLiteral("changed"));
    copy.fastInsert(UDSEntry::UDS_COMMENT, QStringLiteral("c"));
    QCOMPARE(original.stringValue(UDSEntry::UDS_NAME), QStringLiteral("report.txt"));
    QCOMPARE(original.count(), 10);

    UDSEntry cleared = original;
    cleared.clear();
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(original.count(), 10);

    UDSEntry readInto = original;
    QDataStream s(encode(UDSEntry()));
    // Reading clears the target before filling it, so this too must let go of the shared data
    // instead of emptying the original.
    s >> readInto;
    QCOMPARE(readInto.count(), 0);
    QCOMPARE(original.count(), 10);

    UDSEntry moved = std::move(copy);
    QCOMPARE(moved.stringValue(UDSEntry::UDS_NAME), QStringLiteral("changed"));
    // An entry that was moved from must still accept an assignment.
    copy = original;
    QCOMPARE(copy.count(), 10);
}

void UDSEntryTest::roundTrip()
{
    const UDSEntry entry = sampleEntry();
    QDataStream::Status status;
    const UDSEntry read = decode(encode(entry), &status);
    QCOMPARE(status, QDataStream::Ok);
    // Compared separately because operator== would accept the same fields in another order.
    QCOMPARE(read.fields(), entry.fields());
    QVERIFY(read == entry);
    QCOMPARE(read.stringValue(UDSEntry::UDS_DISPLAY_NAME), entry.stringValue(UDSEntry::UDS_DISPLAY_NAME));
    QCOMPARE(read.numberValue(UDSEntry::UDS_SIZE), 123456789012LL);
    QCOMPARE(read.numberValue(UDSEntry::UDS_LOCAL_USER_ID), -1);

    // A null string travels as null.
    UDSEntry withNull;
    withNull.fastInsert(UDSEntry::UDS_COMMENT, QString());
    QVERIFY(decode(encode(withNull)) == withNull);
}

void UDSEntryTest::streamKeepsInsertionOrder()
{
    // Strings and numbers interleaved, a duplicate id and a null string: the
    // bytes are the records one by one in the order they were inserted.
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_SIZE, 7);
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("ab"));
    entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, -2);
    entry.fastInsert(UDSEntry::UDS_USER, QString());
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("c"));
    entry.fastInsert(UDSEntry::UDS_SIZE, 8);

    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // The whole stream is 70 bytes: 4 for this count, 12 for each of the three numbers, then
        // 12, 8 and 10 for the strings.
        out << quint32(6);
        out << quint32(UDSEntry::UDS_SIZE) << qint64(7);
        // A string is its length in bytes followed by UTF-16 units, so two letters have a length
        // of 4.
        out << quint32(UDSEntry::UDS_NAME) << quint32(4) << quint16('a') << quint16('b');
        out << quint32(UDSEntry::UDS_MODIFICATION_TIME) << qint64(-2);
        // This length marks a null string, and no text follows it.
        out << quint32(UDSEntry::UDS_USER) << quint32(0xFFFFFFFF);
        out << quint32(UDSEntry::UDS_NAME) << quint32(2) << quint16('c');
        out << quint32(UDSEntry::UDS_SIZE) << qint64(8);
    }
    QCOMPARE(encode(entry), expected);

    const UDSEntry read = decode(expected);
    QCOMPARE(read.fields(), entry.fields());
    // Encoding what was read gives the same bytes again, so the reader keeps the duplicate ids and
    // their order.
    QCOMPARE(encode(read), expected);
    QCOMPARE(read.stringValue(UDSEntry::UDS_NAME), QStringLiteral("ab"));
    QCOMPARE(read.numberValue(UDSEntry::UDS_SIZE), 7);
    QVERIFY(read.stringValue(UDSEntry::UDS_USER).isNull());
}

void UDSEntryTest::replaceMembersOfMismatchedRecords()
{
    // Each overload of replace sets only its own member of the first record,
    // whatever the record's type; the stream writes the member its id names.
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_SIZE, 5);
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("x"));
    entry.replace(UDSEntry::UDS_SIZE, QStringLiteral("text"));
    entry.replace(UDSEntry::UDS_NAME, 42);
    QCOMPARE(entry.count(), 2);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_SIZE), 5);
    QCOMPARE(entry.stringValue(UDSEntry::UDS_SIZE), QStringLiteral("text"));
    QCOMPARE(entry.stringValue(UDSEntry::UDS_NAME), QStringLiteral("x"));
    QCOMPARE(entry.numberValue(UDSEntry::UDS_NAME), 42);

    // The text under UDS_SIZE and the number 42 under UDS_NAME do not survive the trip, because
    // their ids name the other kind of value.
    const UDSEntry read = decode(encode(entry));
    QCOMPARE(read.numberValue(UDSEntry::UDS_SIZE), 5);
    QVERIFY(read.stringValue(UDSEntry::UDS_SIZE).isNull());
    QCOMPARE(read.stringValue(UDSEntry::UDS_NAME), QStringLiteral("x"));
}

void UDSEntryTest::readReplacesContents()
{
    // Starts with ten fields so that leftovers would show if the reader added to the target
    // instead of replacing its contents.
    UDSEntry target = sampleEntry();
    UDSEntry small;
    small.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("only"));
    QDataStream s(encode(small));
    s >> target;
    QCOMPARE(target.fields(), QList<uint> { UDSEntry::UDS_NAME });
    QCOMPARE(target.stringValue(UDSEntry::UDS_NAME), QStringLiteral("only"));
}

void UDSEntryTest::readerSharesRepeatedStrings()
{
    UDSEntry first;
    first.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("a"));
    first.fastInsert(UDSEntry::UDS_USER, QStringLiteral("alice"));
    UDSEntry second;
    second.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("b"));
    second.fastInsert(UDSEntry::UDS_USER, QStringLiteral("alice"));
    // Here the user is at position 0, where the two entries before it had their names.
    UDSEntry shifted;
    shifted.fastInsert(UDSEntry::UDS_USER, QStringLiteral("alice"));

    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << first << second << shifted;
    }
    QDataStream in(data);
    UDSEntry a, b, c;
    in >> a >> b >> c;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(a.stringValue(UDSEntry::UDS_USER), QStringLiteral("alice"));
    QCOMPARE(b.stringValue(UDSEntry::UDS_USER), QStringLiteral("alice"));
    QCOMPARE(c.stringValue(UDSEntry::UDS_USER), QStringLiteral("alice"));
    QCOMPARE(a.stringValue(UDSEntry::UDS_NAME), QStringLiteral("a"));
    QCOMPARE(b.stringValue(UDSEntry::UDS_NAME), QStringLiteral("b"));
    // Equal addresses mean one shared buffer, not just equal text.
    QCOMPARE(a.stringValue(UDSEntry::UDS_USER).constData(), b.stringValue(UDSEntry::UDS_USER).constData());
    // The cache is by position: the same text elsewhere gets its own buffer,
    // and a changed name at position 0 did not disturb the user at position 1.
    QVERIFY(c.stringValue(UDSEntry::UDS_USER).constData() != b.stringValue(UDSEntry::UDS_USER).constData());
}

void UDSEntryTest::debugForm()
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("x"));
    entry.fastInsert(UDSEntry::UDS_SIZE, 5);
    QCOMPARE(debugString(entry), QStringLiteral("[ \"UDS_NAME\"=\"x\" \"UDS_SIZE\"=5 ]"));
    QCOMPARE(debugString(entry, false), QStringLiteral("[ UDS_NAME=x UDS_SIZE=5 ]"));
    QCOMPARE(debugString(UDSEntry()), QStringLiteral("[ ]"));

    UDSEntry extras;
    extras.fastInsert(UDSEntry::UDS_EXTRA, QStringLiteral("e0"));
    // The ids between UDS_EXTRA and UDS_EXTRA_END have no name of their own in the debug form, so
    // this one prints as the plain number 16777317.
    extras.fastInsert(UDSEntry::UDS_EXTRA + 1, QStringLiteral("e1"));
    extras.fastInsert(UDSEntry::UDS_EXTRA_END, QStringLiteral("e40"));
    extras.fastInsert(UDSEntry::UDS_RECURSIVE_SIZE, 9);
    QCOMPARE(debugString(extras, false), QStringLiteral("[ UDS_EXTRA=e0 Unknown uds field 16777317=e1 UDS_EXTRA_END=e40 Unknown uds field 33554461=9 ]"));

    // The saved state comes back: spaces between items are on again afterwards.
    QString out;
    QDebug(&out) << entry << 1;
    QVERIFY(out.contains(QLatin1String(" ] 1")));
}

void UDSEntryTest::metaTypes()
{
    QCOMPARE(QMetaType::fromName("Vexa::UDSEntry"), QMetaType::fromType<UDSEntry>());
    QCOMPARE(QMetaType::fromName("Vexa::UDSEntryList"), QMetaType::fromType<UDSEntryList>());
    // An alias has no type of its own, so its name must lead to the type behind it.
    QCOMPARE(QMetaType::fromName("Vexa::filesize_t"), QMetaType::fromType<quint64>());

    const UDSEntryList list { sampleEntry(), UDSEntry() };
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        // A QVariant writes the name of a custom type before the value, so reading it back needs
        // both the registered name and the stream operators.
        out << QVariant::fromValue(list);
    }
    QDataStream in(data);
    QVariant read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.value<UDSEntryList>(), list);
}

void UDSEntryTest::listRoundTrip()
{
    UDSEntryList list;
    for (int i = 0; i < 50; ++i) {
        UDSEntry entry = sampleEntry();
        // Makes the names differ while the other strings repeat from entry to entry, as in a real
        // folder listing.
        entry.replace(UDSEntry::UDS_NAME, QStringLiteral("file%1").arg(i));
        list.append(entry);
    }
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << list;
    }
    QDataStream in(data);
    // Holds an entry beforehand; if the reader appended instead of replacing, the list would end
    // up with 51 entries.
    UDSEntryList read { UDSEntry() };
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    // Nothing may be left over, or whatever follows a list in the same stream would be misread.
    QVERIFY(in.atEnd());
    QCOMPARE(read, list);
}

void UDSEntryTest::countBeyondData()
{
    // Three fields announced, two present: both are kept and the stream
    // says it ended early.
    const QByteArray data
        = rawFields(3, [](QDataStream &s) { s << quint32(UDSEntry::UDS_NAME) << QStringLiteral("n") << quint32(UDSEntry::UDS_SIZE) << qint64(8); });
    QDataStream::Status status;
    const UDSEntry read = decode(data, &status);
    QCOMPARE(status, QDataStream::ReadPastEnd);
    QCOMPARE(read.fields(), (QList<uint> { UDSEntry::UDS_NAME, UDSEntry::UDS_SIZE }));
    QCOMPARE(read.numberValue(UDSEntry::UDS_SIZE), 8);
}

void UDSEntryTest::hostileCounts()
{
    // A reader that believed these counts would reserve well over 100 GiB.
    const QByteArray entryData = rawFields(0xFFFFFFFF, [](QDataStream &s) { s << quint32(UDSEntry::UDS_USER) << QStringLiteral("mallory"); });
    QDataStream::Status status;
    const UDSEntry entry = decode(entryData, &status);
    QCOMPARE(status, QDataStream::ReadPastEnd);
    QCOMPARE(entry.count(), 1);
    QCOMPARE(entry.stringValue(UDSEntry::UDS_USER), QStringLiteral("mallory"));

    QCOMPARE(decode(rawFields(0xFFFFFFFF, [](QDataStream &) {}), &status).count(), 0);
    QCOMPARE(status, QDataStream::ReadPastEnd);

    QByteArray listData;
    {
        QDataStream out(&listData, QIODevice::WriteOnly);
        // The outer count is far too large, the first entry is intact, and the second begins with
        // a count that nothing backs up.
        out << quint32(0xFFFFFFFF) << sampleEntry() << quint32(0xFFFFFFFF);
    }
    QDataStream in(listData);
    UDSEntryList list;
    in >> list;
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
    // A list is all or nothing: the intact first entry is thrown away as well, whereas a single
    // entry keeps the fields it could read.
    QVERIFY(list.isEmpty());

    // A huge count made only of untyped ids must end with the data.
    QByteArray untyped = rawFields(0xFFFFFFFF, [](QDataStream &s) {
        // 1000 ids are 4000 bytes. They add no fields to the entry, so the reader cannot judge its
        // progress by the fields stored and must watch the stream.
        for (int i = 0; i < 1000; ++i) {
            s << quint32(0x42);
        }
    });
    QCOMPARE(decode(untyped, &status).count(), 0);
    QCOMPARE(status, QDataStream::ReadPastEnd);
}

void UDSEntryTest::truncatedEntries()
{
    const UDSEntry entry = sampleEntry();
    const QByteArray full = encode(entry);
    const QList<uint> ids = entry.fields();
    // Tries each proper prefix, from no data at all, where even the count is missing, to the full
    // encoding less one byte.
    for (qsizetype length = 0; length < full.size(); ++length) {
        QDataStream::Status status;
        const UDSEntry read = decode(full.left(length), &status);
        QCOMPARE(status, QDataStream::ReadPastEnd);
        const QList<uint> readIds = read.fields();
        QVERIFY(readIds.size() <= ids.size());
        // The ids read must be the first ones of the original, so an id cut in the middle must not
        // turn up as a field.
        QCOMPARE(readIds, ids.mid(0, readIds.size()));
        // All but the last field read are complete; the last may have been cut
        // and then reads as empty or zero.
        for (qsizetype i = 0; i + 1 < readIds.size(); ++i) {
            const uint id = readIds.at(i);
            QCOMPARE(read.stringValue(id), entry.stringValue(id));
            QCOMPARE(read.numberValue(id), entry.numberValue(id));
        }
    }
}

void UDSEntryTest::truncatedLists()
{
    // Ends with an empty entry, so the last few cuts fall inside a bare count of four bytes.
    const UDSEntryList list { sampleEntry(), sampleEntry(), UDSEntry() };
    QByteArray full;
    {
        QDataStream out(&full, QIODevice::WriteOnly);
        out << list;
    }
    for (qsizetype length = 0; length < full.size(); ++length) {
        QDataStream in(full.left(length));
        // Filled beforehand, so that an empty list afterwards proves that the reader cleared it on
        // failure.
        UDSEntryList read { sampleEntry() };
        in >> read;
        QCOMPARE(in.status(), QDataStream::ReadPastEnd);
        QVERIFY(read.isEmpty());
    }
}

void UDSEntryTest::streamAlreadyFailing()
{
    // A caller that did not check an earlier read still gets the entry the
    // bytes hold, and the earlier failure is not overwritten.
    const UDSEntry entry = sampleEntry();
    QByteArray data = encode(entry);
    // A second entry follows so that the first read has to stop at its own end, not at the end of
    // the data.
    data.append(encode(entry));
    QDataStream in(data);
    in.setStatus(QDataStream::ReadCorruptData);
    UDSEntry read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::ReadCorruptData);
    QVERIFY(read == entry);

    // Count, id and string length take 12 bytes and "report.txt" takes 20, so a cut at 30 loses
    // the last letter of the first string.
    QDataStream cut(encode(entry).left(30));
    cut.setStatus(QDataStream::ReadCorruptData);
    cut >> read;
    // The read also ran out of data, but QDataStream keeps the first error until it is reset.
    QCOMPARE(cut.status(), QDataStream::ReadCorruptData);
    QVERIFY(read.count() <= entry.count());
}

void UDSEntryTest::randomInput()
{
    // A fixed seed repeats the same rounds in each run, so a failure can be reproduced.
    QRandomGenerator rng(20261221);
    const UDSEntry sample = sampleEntry();
    const QByteArray valid = encode(sample);
    QByteArray validList;
    {
        QDataStream out(&validList, QIODevice::WriteOnly);
        out << UDSEntryList { sample, sample };
    }
    // Small counts, the largest signed 32-bit value, and the two largest unsigned ones, where sums
    // and signed conversions tend to go wrong.
    const quint32 interestingCounts[] = { 0, 1, 2, 10, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF };
    // Besides the three known types this has no type at all and values with several type bits set
    // at once.
    const quint32 typeBits[] = { 0, UDSEntry::UDS_STRING, UDSEntry::UDS_NUMBER, UDSEntry::UDS_TIME, 0x07000000, 0xFF000000 };

    for (int round = 0; round < 6000; ++round) {
        QByteArray data;
        // Takes the three kinds of input in turn, 2000 rounds for each.
        switch (round % 3) {
        case 0: {
            // Pure noise.
            data.resize(rng.bounded(0, 200));
            for (char &c : data) {
                c = static_cast<char>(rng.bounded(256));
            }
            break;
        }
        case 1: {
            // Plausible structure with hostile counts and string lengths.
            QDataStream out(&data, QIODevice::WriteOnly);
            out << interestingCounts[rng.bounded(int(std::size(interestingCounts)))];
            const int fields = rng.bounded(0, 12);
            for (int i = 0; i < fields; ++i) {
                const quint32 id = typeBits[rng.bounded(int(std::size(typeBits)))] | rng.bounded(0, 200);
                out << id;
                // The kind of value is drawn without looking at the id, so the reader often takes
                // the bytes for something else and falls out of step.
                switch (rng.bounded(4)) {
                case 0:
                    out << quint32(rng.generate()); // string length claim
                    break;
                case 1:
                    out << QString(rng.bounded(0, 8), QLatin1Char('z'));
                    break;
                case 2:
                    out << qint64(rng.generate64());
                    break;
                default:
                    break;
                }
            }
            break;
        }
        default: {
            // Damaged real encodings.
            data = (round % 2) ? valid : validList;
            const int flips = rng.bounded(1, 6);
            for (int i = 0; i < flips; ++i) {
                data[rng.bounded(int(data.size()))] = static_cast<char>(rng.bounded(256));
            }
            // The upper bound of bounded() is excluded; the + 1 lets some encodings keep their
            // full length.
            data.truncate(rng.bounded(0, int(data.size()) + 1));
            break;
        }
        }

        {
            QDataStream in(data);
            UDSEntry entry;
            in >> entry;
            // Every field read took at least its 4-byte id from the data.
            QVERIFY(entry.count() <= data.size() / 4);
            // An entry must equal its copy even with duplicate or odd ids. The debug and encode
            // calls after this have no expected result; they just have to cope with what was
            // decoded.
            const UDSEntry copy = entry;
            QVERIFY(copy == entry);
            (void)debugString(entry);
            (void)encode(entry);
        }
        {
            QDataStream in(data);
            UDSEntryList list;
            in >> list;
            // Each entry in a list takes at least the 4 bytes of its own field count.
            QVERIFY(list.size() <= data.size() / 4);
            if (in.status() != QDataStream::Ok) {
                QVERIFY(list.isEmpty());
            }
        }
    }
}

void UDSEntryTest::byteOrdersAndVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("order");
    QTest::newRow("current big-endian") << int(QDataStream::Qt_DefaultCompiledVersion) << int(QDataStream::BigEndian);
    QTest::newRow("current little-endian") << int(QDataStream::Qt_DefaultCompiledVersion) << int(QDataStream::LittleEndian);
    QTest::newRow("4.0 little-endian") << int(QDataStream::Qt_4_0) << int(QDataStream::LittleEndian);
}

void UDSEntryTest::byteOrdersAndVersions()
{
    QFETCH(int, version);
    QFETCH(int, order);
    const auto byteOrder = QDataStream::ByteOrder(order);
    UDSEntry entry = sampleEntry();
    entry.fastInsert(UDSEntry::UDS_COMMENT, QString());
    // Together with the null string above and the untyped field below, this adds the cases the
    // sample lacks, so that a writer handling them differently from the plain stream shows up.
    entry.fastInsert(UDSEntry::UDS_ICON_NAME, QLatin1String(""));
    entry.fastInsert(0x42, 1);

    // The stream's own QString and number coding, field by field, is the
    // reference: Qt 3.3 streams are coded the same way but not written in one piece.
    const QByteArray reference = encodeWith(entry, QDataStream::Qt_3_3, byteOrder);
    const QByteArray written = encodeWith(entry, version, byteOrder);
    QCOMPARE(written, reference);

    // The same bytes are read from a buffer with random access and from a sequential device.
    for (const bool sequential : { false, true }) {
        SequentialDevice device(written);
        QByteArray copy = written;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(sequential ? static_cast<QIODevice *>(&device) : &buffer);
        in.setVersion(version);
        in.setByteOrder(byteOrder);
        UDSEntry read;
        in >> read;
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(in.atEnd());
        // The expected entry goes through a default encode and decode as well, because reading
        // drops the untyped field and the original would not match.
        QCOMPARE(debugString(read), debugString(decode(encode(entry))));
        QVERIFY(read.stringValue(UDSEntry::UDS_COMMENT).isEmpty());
    }
}

void UDSEntryTest::memoryAndSocketReadersAgree()
{
    // Entries from memory are decoded in place; from a socket they go
    // through the stream. Whatever the bytes, both must give the same
    // entries, the same status and stop at the same byte.
    QRandomGenerator rng(4711);
    QByteArray valid;
    {
        QDataStream out(&valid, QIODevice::WriteOnly);
        // The empty entry in the middle checks that both readers move on correctly after a bare
        // count.
        out << sampleEntry() << UDSEntry() << sampleEntry();
    }
    for (int round = 0; round < 4000; ++round) {
        QByteArray data = valid;
        const int flips = rng.bounded(0, 5);
        for (int i = 0; i < flips; ++i) {
            data[rng.bounded(int(data.size()))] = static_cast<char>(rng.bounded(256));
        }
        if (round % 4 == 0) {
            // Applied to a random byte in a quarter of the rounds. Text is made of 2-byte units,
            // so an odd length has to be treated as bad by both readers in the same way.
            data[rng.bounded(int(data.size()))] |= 0x01; // odd string lengths
        }
        data.truncate(rng.bounded(0, int(data.size()) + 1));

        QDataStream memory(data);
        SequentialDevice device(data);
        QDataStream socket(&device);
        // Reads once more than there are entries, and goes on after errors, so the behaviour at
        // the end and after a failure is compared too.
        for (int n = 0; n < 4; ++n) {
            UDSEntry fromMemory;
            UDSEntry fromSocket;
            memory >> fromMemory;
            socket >> fromSocket;
            // Compared as text because operator== would not notice fields in a different order.
            QCOMPARE(debugString(fromMemory), debugString(fromSocket));
            QCOMPARE(memory.status(), socket.status());
            // One reader stopping a few bytes later than the other would go unnoticed in this
            // entry but spoil the next one.
            QCOMPARE(memory.device()->pos(), device.consumed());
        }
    }
}

void UDSEntryTest::socketReaderSharesStrings()
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("n"));
    entry.fastInsert(UDSEntry::UDS_GROUP, QStringLiteral("staff"));
    // Entries have no frame around them, so two encodings joined together are a valid stream of
    // two entries.
    QByteArray data = encode(entry) + encode(entry);
    SequentialDevice device(data);
    QDataStream in(&device);
    UDSEntry a, b;
    in >> a >> b;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(b.stringValue(UDSEntry::UDS_GROUP), QStringLiteral("staff"));
    QCOMPARE(a.stringValue(UDSEntry::UDS_GROUP).constData(), b.stringValue(UDSEntry::UDS_GROUP).constData());
}

void UDSEntryTest::readingOnOtherThreads()
{
    // Each thread has its own string cache, gone when the thread ends; the
    // entries it produced must outlive it.
    const UDSEntry sample = sampleEntry();
    const QByteArray data = encode(sample) + encode(sample);
    // Sized before the threads start and not resized later, because each thread holds a reference
    // to its own element.
    std::vector<UDSEntry> results(8);
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back(QThread::create([&data, &result = results[i]] {
            QDataStream in(data);
            // Read first so that the second entry, which is the one kept, can take its strings
            // from the cache of this thread.
            UDSEntry first;
            in >> first >> result;
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads) {
        // The results may be looked at only after the threads have finished; destroying a QThread
        // that still runs would also be fatal.
        QVERIFY(thread->wait(10000));
    }
    // With the threads destroyed, the strings checked below have to stand on their own.
    threads.clear();
    for (const UDSEntry &entry : results) {
        QVERIFY(entry == sample);
        QCOMPARE(entry.stringValue(UDSEntry::UDS_USER), QStringLiteral("alice"));
    }
}

void UDSEntryTest::numbersOfEveryWidth_data()
{
    QTest::addColumn<long long>("value");
    QTest::newRow("zero") << 0LL;
    QTest::newRow("minus one") << -1LL;
    QTest::newRow("32-bit max") << static_cast<long long>(std::numeric_limits<qint32>::max());
    // 2147483648 is the first value that no longer fits a signed 32-bit number, so it has to move
    // to the wide form.
    QTest::newRow("32-bit max + 1") << static_cast<long long>(std::numeric_limits<qint32>::max()) + 1;
    QTest::newRow("32-bit min") << static_cast<long long>(std::numeric_limits<qint32>::min());
    QTest::newRow("32-bit min - 1") << static_cast<long long>(std::numeric_limits<qint32>::min()) - 1;
    // Would fit 32 unsigned bits, but comes back as -1 if it is stored as a signed number of that
    // width.
    QTest::newRow("unsigned 32-bit max") << 4294967295LL;
    QTest::newRow("64-bit max") << std::numeric_limits<long long>::max();
    // The same value as the marker a string field returns for its number; in a number field it
    // must still be read as an ordinary value.
    QTest::newRow("64-bit min") << std::numeric_limits<long long>::min();
}

void UDSEntryTest::numbersOfEveryWidth()
{
    QFETCH(long long, value);
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_SIZE, value);
    entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("n"));
    entry.fastInsert(UDSEntry::UDS_INODE, 7LL);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_SIZE), value);
    QCOMPARE(decode(encode(entry)).numberValue(UDSEntry::UDS_SIZE), value);

    // Changing a number between narrow and wide keeps it and its neighbours.
    UDSEntry copy = entry;
    // The inode goes from 7 to the value of this row and the size from that value to 5. A wide
    // value thus makes both changes, narrow to wide and wide to narrow, in one entry.
    copy.replace(UDSEntry::UDS_INODE, value);
    copy.replace(UDSEntry::UDS_SIZE, 5LL);
    QCOMPARE(copy.numberValue(UDSEntry::UDS_INODE), value);
    QCOMPARE(copy.numberValue(UDSEntry::UDS_SIZE), 5);
    QCOMPARE(copy.stringValue(UDSEntry::UDS_NAME), QStringLiteral("n"));
    QCOMPARE(entry.numberValue(UDSEntry::UDS_SIZE), value);
    QCOMPARE(entry.numberValue(UDSEntry::UDS_INODE), 7);
    QCOMPARE(decode(encode(copy)), copy);

    // A string field that takes a number keeps its string, and the other way round.
    copy.replace(UDSEntry::UDS_NAME, value);
    copy.replace(UDSEntry::UDS_INODE, QStringLiteral("text"));
    QCOMPARE(copy.numberValue(UDSEntry::UDS_NAME), value);
    QCOMPARE(copy.stringValue(UDSEntry::UDS_NAME), QStringLiteral("n"));
    QCOMPARE(copy.numberValue(UDSEntry::UDS_INODE), value);
    QCOMPARE(copy.stringValue(UDSEntry::UDS_INODE), QStringLiteral("text"));
    // None of the replacements may have added a field or moved one.
    QCOMPARE(copy.fields(), QList<uint>({ UDSEntry::UDS_SIZE, UDSEntry::UDS_NAME, UDSEntry::UDS_INODE }));
}

void UDSEntryTest::decodedEntriesAreCompact_data()
{
    QTest::addColumn<bool>("fromMemory");
    QTest::newRow("memory buffer") << true;
    // A file allows random access but is not a buffer in memory, so it is a further source next to
    // those used above.
    QTest::newRow("file") << false;
}

void UDSEntryTest::decodedEntriesAreCompact()
{
    // A listing keeps its entries as long as its items live: a decoded entry
    // holds no spare room, its numbers sit in the field records unless they
    // need 64 bits, and equal strings of consecutive entries share one text.
    QFETCH(bool, fromMemory);
    UDSEntryList list;
    for (int i = 0; i < 50; ++i) {
        UDSEntry entry;
        // Room for 16 fields while 12 are inserted, so the originals can hold spare room that the
        // decoded entries must not have.
        entry.reserve(16);
        // Padded with zeros to six digits, so 7 gives "file-000007": names are unique but equally
        // long.
        entry.fastInsert(UDSEntry::UDS_NAME, QStringLiteral("file-%1").arg(i, 6, 10, QLatin1Char('0')));
        entry.fastInsert(UDSEntry::UDS_FILE_TYPE, static_cast<long long>(S_IFREG));
        entry.fastInsert(UDSEntry::UDS_SIZE, static_cast<long long>(i));
        entry.fastInsert(UDSEntry::UDS_ACCESS, 0644LL);
        entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 1766800000LL + i);
        entry.fastInsert(UDSEntry::UDS_ACCESS_TIME, 1766800000LL + i);
        entry.fastInsert(UDSEntry::UDS_USER, QStringLiteral("someuser"));
        entry.fastInsert(UDSEntry::UDS_GROUP, QStringLiteral("somegroup"));
        entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, 1000LL);
        entry.fastInsert(UDSEntry::UDS_LOCAL_GROUP_ID, 1000LL);
        entry.fastInsert(UDSEntry::UDS_DEVICE_ID, 2049LL);
        // Starts at 2^32, which makes it the one number here that needs 64 bits. The times, around
        // 1.77 * 10^9, stay below the signed 32-bit limit of about 2.15 * 10^9.
        entry.fastInsert(UDSEntry::UDS_INODE, 0x100000000LL + i);
        list.append(entry);
    }
    QByteArray data;
    {
        QDataStream s(&data, QIODevice::WriteOnly);
        s << list;
    }

    UDSEntryList read;
    if (fromMemory) {
        QDataStream s(data);
        s >> read;
    } else {
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(data), data.size());
        // Writing left the position at the end of the file, and a read from there would find
        // nothing.
        QVERIFY(file.seek(0));
        QDataStream s(&file);
        s >> read;
    }
    QCOMPARE(read, list);

    for (qsizetype i = 0; i < read.size(); ++i) {
        const Vexa::UDSEntryPrivate *p = Vexa::UDSEntryPrivate::of(read.at(i));
        QCOMPARE(p->allocatedBytes(), p->usedBytes());
        // 12 fields of 9 bytes, one 64-bit number (the inode) and the name:
        // user and group repeat the first entries' and are kept once. The
        // first few hold them (until the text has repeated enough, and one
        // more should the table have it from before, in another buffer).
        const std::size_t compact = sizeof(Vexa::UDSEntryPrivate) + 12 * 9 + 8 + sizeof(QString);
        if (i < 10) {
            // The two extra strings are the user and the group, which an early entry may still
            // hold itself.
            QVERIFY(p->usedBytes() <= compact + 2 * sizeof(QString));
            // Entries 0 to 7 must share the user text of the first entry. Entries 8 and 9 may
            // already have switched to the text that is kept once.
            QVERIFY(Vexa::UDSEntryPrivate::sharesString(read.at(i), read.first(), UDSEntry::UDS_USER) || i >= 8);
        } else {
            // From entry 10 on the size is exact. The comparison is with the last entry, not the
            // first, because the first may hold a different buffer.
            QCOMPARE(p->usedBytes(), compact);
            QVERIFY(Vexa::UDSEntryPrivate::sharesString(read.at(i), read.last(), UDSEntry::UDS_USER));
            QVERIFY(Vexa::UDSEntryPrivate::sharesString(read.at(i), read.last(), UDSEntry::UDS_GROUP));
        }
    }
    // The counterpart to the checks above: names differ, so sharing reported here would mean that
    // sharesString() is true for unrelated texts.
    QVERIFY(!Vexa::UDSEntryPrivate::sharesString(read.at(1), read.first(), UDSEntry::UDS_NAME));

    // Changing a decoded entry makes room again and leaves its copies alone.
    UDSEntry changed = read.first();
    changed.replace(UDSEntry::UDS_SIZE, 123LL);
    // A decoded entry has no free room, so this insertion has to make it grow.
    changed.fastInsert(UDSEntry::UDS_COMMENT, QStringLiteral("c"));
    QCOMPARE(changed.numberValue(UDSEntry::UDS_SIZE), 123);
    QCOMPARE(changed.stringValue(UDSEntry::UDS_COMMENT), QStringLiteral("c"));
    QCOMPARE(read.first(), list.first());

    // So do changes of a kept-once text.
    UDSEntry other = read.last();
    other.replace(UDSEntry::UDS_USER, QStringLiteral("another"));
    // The group is a string field, so the number is stored beside the shared text, which must stay
    // readable.
    other.replace(UDSEntry::UDS_GROUP, 5LL);
    QCOMPARE(other.stringValue(UDSEntry::UDS_USER), QStringLiteral("another"));
    QCOMPARE(other.stringValue(UDSEntry::UDS_GROUP), QStringLiteral("somegroup"));
    QCOMPARE(other.numberValue(UDSEntry::UDS_GROUP), 5);
    QCOMPARE(read.last(), list.last());
    // The last entry of the list must still have the marker here; a 5 would mean that the change
    // went into shared data.
    QCOMPARE(read.last().numberValue(UDSEntry::UDS_GROUP), std::numeric_limits<long long>::min());
    // The 5 is not written, as the id of the group calls for a string. The entries still compare
    // equal, so equality looks at the member that the id names and ignores the other one.
    QCOMPARE(decode(encode(other)), other);
}

// A core application is enough here: the tests need no display, just threads, files and streams.
QTEST_GUILESS_MAIN(UDSEntryTest)

#include "udsentrytest.moc"
