/*
 * Pins down the byte form of the commands and messages exchanged with a worker. Each payload
 * struct is encoded and then compared with the expected fields or decoded again, with the ok flag
 * telling whether the bytes were complete. The first tests fix the numbers and field layouts, the
 * next ones what readers tolerate, such as missing last fields and other flag values, and the last
 * one feeds cut and corrupted bytes to the decoders.
 */
#include <QHostInfo>
#include <functional>
#include <QRandomGenerator>
#include <QTest>

#include "commands_p.h"
#include "udsentry.h"

using namespace Vexa;

namespace {
// The data-stream form of a string: byte length, then UTF-16 big-endian.
QByteArray streamString(const char *latin1)
{
    // Written with QDataStream directly, so that the expected bytes don't come from the code under
    // test. For example "h" gives 00 00 00 02 for the length in bytes and then 00 68.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << QString::fromLatin1(latin1);
    return bytes;
}

UDSEntry makeEntry(const QString &name, qint64 size)
{
    // Mixes text and number fields, so that both kinds are written and read back.
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, name);
    entry.fastInsert(UDSEntry::UDS_SIZE, size);
    entry.fastInsert(UDSEntry::UDS_USER, QStringLiteral("alice"));
    entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 1700000000);
    return entry;
}
} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbers();
    void fieldLayout();
    void overwriteFlagValues();
    void delWithUrlOnly();
    void messageBoxFiveOrSixFields();
    void roundTrips();
    void listEntries();
    void truncatedPayloads();
};

void CommandsTest::numbers()
{
    // The wire numbers peers rely on, spot-checked where they are easy to get wrong.
    QCOMPARE(int(CMD_SET_HOST), int('0'));
    // Many numbers are the codes of characters: '3' is 51, 'A' is 65, '_' is 95 and 'a' is 97.
    QCOMPARE(int(CMD_WORKER_STATUS), int('3'));
    QCOMPARE(int(CMD_NONE), int('A'));
    QCOMPARE(int(CMD_LIST_DIR), 71);
    QCOMPARE(int(CMD_SEEK), 92);
    QCOMPARE(int(CMD_FREE_SPACE), int('_'));
    QCOMPARE(int(CMD_SSL_ERROR_ANSWER), int('a'));
    QCOMPARE(int(CMD_PUT_DATA), 100);
    QCOMPARE(int(CMD_PRIVILEGE_ANSWER), 113);
    QCOMPARE(int(MSG_TOTAL_SIZE), 10);
    QCOMPARE(int(MSG_SSL_ERROR), 31);
    // The same number as CMD_PUT_DATA. Commands and messages are numbered separately, so 100 has a
    // meaning only when it is known which of the two was read.
    QCOMPARE(int(MSG_DATA), 100);
    QCOMPARE(int(MSG_RESUME_OFFSET), 108);
    QCOMPARE(int(MSG_WORKER_STATUS), 114);
}

void CommandsTest::fieldLayout()
{
    // CMD_SET_HOST: string, 16-bit port, string, string.
    const QByteArray setHost = Payload::SetHost { QStringLiteral("h"), 8080, QStringLiteral("u"), QStringLiteral("p") }.encode();
    // The port is written high byte first: 8080 is 0x1f90, as 0x1f * 256 + 0x90 = 7936 + 144.
    QCOMPARE(setHost, streamString("h") + QByteArray("\x1f\x90", 2) + streamString("u") + streamString("p"));
    // A port above 32767 survives the signed field.
    QCOMPARE(Payload::SetHost::decode(Payload::SetHost { QString(), 65535, QString(), QString() }.encode()).port, quint16(65535));

    // Sizes are 64-bit, answers 32-bit.
    QCOMPARE(Payload::encodeInt64(0x0102030405060708), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // Negative numbers travel in two's complement, so -2 becomes ff ff ff fe.
    QCOMPARE(Payload::encodeInt(-2), QByteArray("\xff\xff\xff\xfe", 4));

    // CMD_PUT: URL, two flag bytes, 32-bit permissions.
    const QUrl url(QStringLiteral("file:///tmp/x"));
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE((Payload::Put { url, true, false, 0644 }.encode()), Payload::encode(url, qint8(1), qint8(0), qint32(0644)));
    // CMD_COPY: URL, URL, permissions, flag byte; CMD_SYMLINK: string, URL, flag byte.
    const QUrl other(QStringLiteral("file:///tmp/y"));
    QCOMPARE((Payload::Copy { url, other, 0600, false }.encode()), Payload::encode(url, other, qint32(0600), qint8(0)));
    QCOMPARE((Payload::Symlink { QStringLiteral("t"), url, false }.encode()), Payload::encode(QStringLiteral("t"), url, qint8(0)));
    // MSG_WORKER_STATUS: the connected flag is a byte, the others stream bools.
    const Payload::WorkerStatus status { 42, "ftp", QStringLiteral("host"), true, false, url, true };
    // The protocol is a byte array and goes out as a length and raw bytes, unlike the host, which
    // takes two bytes for each UTF-16 unit.
    QCOMPARE(status.encode(), Payload::encode(qint64(42), QByteArray("ftp"), QStringLiteral("host"), qint8(1), false, url, true));
    // The metadata map has the standard map form.
    const QMap<QString, QString> metaData { { QStringLiteral("a"), QStringLiteral("1") } };
    // A 32-bit count comes first, then key and value of each entry; with one entry the count is 1.
    QCOMPARE(Payload::encodeMetaData(metaData), Payload::encode(quint32(1), QStringLiteral("a"), QStringLiteral("1")));
}

void CommandsTest::overwriteFlagValues()
{
    const QUrl a(QStringLiteral("file:///a"));
    const QUrl b(QStringLiteral("file:///b"));
    // Rename, copy and symlink carry the job flag value 4 in their overwrite byte.
    QCOMPARE((Payload::Rename { a, b, true }.encode()), Payload::encode(a, b, qint8(4)));
    // The permissions -1 pass through unchanged as a signed 32-bit field, next to the flag byte.
    QCOMPARE((Payload::Copy { a, b, -1, true }.encode()), Payload::encode(a, b, qint32(-1), qint8(4)));
    QCOMPARE((Payload::Symlink { QStringLiteral("t"), b, true }.encode()), Payload::encode(QStringLiteral("t"), b, qint8(4)));
    // Readers take any non-zero byte as set.
    QVERIFY(Payload::Rename::decode(Payload::encode(a, b, qint8(4))).overwrite);
    QVERIFY(Payload::Rename::decode(Payload::encode(a, b, qint8(1))).overwrite);
    QVERIFY(!Payload::Rename::decode(Payload::encode(a, b, qint8(0))).overwrite);
    // A Put writes 1 for a set flag, but its reader must also take other values: 4 and 2 both read
    // as true here.
    const auto put = Payload::Put::decode(Payload::encode(a, qint8(4), qint8(2), qint32(0700)));
    QVERIFY(put.overwrite);
    QVERIFY(put.resume);
    QCOMPARE(put.permissions, 0700);
}

void CommandsTest::delWithUrlOnly()
{
    const QUrl url(QStringLiteral("http://host/x"));
    bool ok = false;
    // The flag after the URL may be missing. That still counts as a complete payload, and isFile
    // is then false.
    const auto urlOnly = Payload::Del::decode(Payload::encodeUrl(url), &ok);
    QVERIFY(ok);
    QCOMPARE(urlOnly.url, url);
    QVERIFY(!urlOnly.isFile);
    const auto full = Payload::Del::decode(Payload::Del { url, true }.encode(), &ok);
    QVERIFY(ok);
    QVERIFY(full.isFile);
    QCOMPARE((Payload::Del { url, true }.encode()), Payload::encode(url, qint8(1)));
}

void CommandsTest::messageBoxFiveOrSixFields()
{
    const Payload::MessageBox box { 3, QStringLiteral("text"), QStringLiteral("title"), QStringLiteral("yes"), QStringLiteral("no"),
        QStringLiteral("askAgain") };
    bool ok = false;
    const auto six = Payload::MessageBox::decode(box.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(six.type, 3);
    QCOMPARE(six.secondaryActionText, QStringLiteral("no"));
    QCOMPARE(six.dontAskAgainName, QStringLiteral("askAgain"));

    // The sixth field is left off. The decoder must accept this and leave the don't-ask-again name
    // empty, while the five fields before it are required.
    const QByteArray fiveFields = Payload::encode(qint32(3), box.text, box.title, box.primaryActionText, box.secondaryActionText);
    const auto five = Payload::MessageBox::decode(fiveFields, &ok);
    QVERIFY(ok);
    QCOMPARE(five.title, QStringLiteral("title"));
    QCOMPARE(five.secondaryActionText, QStringLiteral("no"));
    QVERIFY(five.dontAskAgainName.isEmpty());

    // Four fields are not enough.
    Payload::MessageBox::decode(Payload::encode(qint32(3), box.text, box.title, box.primaryActionText), &ok);
    // ok was still true from the decoding before, so this also shows that the decoder clears it on
    // failure.
    QVERIFY(!ok);
}

void CommandsTest::roundTrips()
{
    bool ok = false;
    // Has a user, a port, an escaped space, a query and a fragment, so that the loss of any one
    // part would make the comparison fail.
    const QUrl url(QStringLiteral("sftp://user@host:22/dir/file%20name?x=1#f"));
    QCOMPARE(Payload::decodeUrl(Payload::encodeUrl(url), &ok), url);
    QVERIFY(ok);
    // A character outside ASCII shows that text isn't narrowed on the way.
    QCOMPARE(Payload::decodeString(Payload::encodeString(QStringLiteral("t\u00e9xt")), &ok), QStringLiteral("t\u00e9xt"));
    QCOMPARE(Payload::decodeInt64(Payload::encodeInt64(-5)), qint64(-5));
    // An unsigned size beyond the signed range travels as its bit pattern.
    QCOMPARE(filesize_t(Payload::decodeInt64(Payload::encodeInt64(qint64(filesize_t(1) << 63)))), filesize_t(1) << 63);

    const auto setHost
        = Payload::SetHost::decode(Payload::SetHost { QStringLiteral("host"), 21, QStringLiteral("me"), QStringLiteral("secret") }.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(setHost.host, QStringLiteral("host"));
    QCOMPARE(setHost.port, quint16(21));
    QCOMPARE(setHost.password, QStringLiteral("secret"));

    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const auto mtime = Payload::SetModificationTime::decode(Payload::SetModificationTime { url, time }.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(mtime.time, time);

    const auto open = Payload::Open::decode(Payload::Open { url, int(QIODevice::ReadWrite | QIODevice::Append) }.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(open.mode, int(QIODevice::ReadWrite | QIODevice::Append));

    const auto chown = Payload::Chown::decode(Payload::Chown { url, QStringLiteral("o"), QStringLiteral("g") }.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(chown.group, QStringLiteral("g"));

    // One IPv4 and one IPv6 address: both kinds must survive in one list, and in the same order.
    const Payload::HostLookupResult lookup { QStringLiteral("example.org"),
        { QHostAddress(QStringLiteral("192.0.2.1")), QHostAddress(QStringLiteral("2001:db8::1")) }, int(QHostInfo::NoError), QString() };
    const auto lookupBack = Payload::HostLookupResult::decode(lookup.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(lookupBack.hostName, lookup.hostName);
    QCOMPARE(lookupBack.addresses, lookup.addresses);

    const auto privilege = Payload::PrivilegeAnswer::decode(Payload::PrivilegeAnswer { 1, QStringLiteral("t"), QStringLiteral("m") }.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(privilege.status, 1);
    QCOMPARE(privilege.warningMessage, QStringLiteral("m"));

    const auto error = Payload::Error::decode(Payload::Error { 143, QStringLiteral("ftp://host") }.encode(), &ok);
    QVERIFY(ok);
    QCOMPARE(error.code, 143);
    QCOMPARE(error.text, QStringLiteral("ftp://host"));

    // A string and a string list as values: the type of each variant must come back as well as its
    // content.
    const QVariantMap details { { QStringLiteral("hostname"), QStringLiteral("h") }, { QStringLiteral("errors"), QStringList { QStringLiteral("e") } } };
    QCOMPARE(Payload::decodeVariantMap(Payload::encodeVariantMap(details), &ok), details);
    QVERIFY(ok);

    // The application side reads only the first four fields of a worker status.
    const QByteArray status = Payload::WorkerStatus { 1234, "ftp", QStringLiteral("h"), true, true, url, false }.encode();
    qint64 pid = 0;
    QByteArray protocol;
    QString host;
    qint8 connected = 0;
    // Reads as many fields as there are variables and ignores the bytes that follow, so later
    // fields may be present without making this fail.
    QVERIFY(Payload::decode(status, pid, protocol, host, connected));
    QCOMPARE(pid, qint64(1234));
    QCOMPARE(connected, qint8(1));
    const auto statusBack = Payload::WorkerStatus::decode(status, &ok);
    QVERIFY(ok);
    QVERIFY(statusBack.onHold);
    QCOMPARE(statusBack.onHoldUrl, url);
}

void CommandsTest::listEntries()
{
    bool ok = false;
    // An empty batch is an empty payload and an empty list.
    QVERIFY(Payload::encodeEntries({}).isEmpty());
    // No bytes at all is a valid list with nothing in it, so ok must be true and not report
    // missing data.
    QVERIFY(Payload::decodeEntries(QByteArray(), &ok).isEmpty());
    QVERIFY(ok);

    UDSEntryList entries;
    for (int i = 0; i < 250; ++i) {
        entries.append(makeEntry(QStringLiteral("file%1").arg(i), i * 100));
    }
    const QByteArray payload = Payload::encodeEntries(entries);
    // No count in front: the first bytes are those of the first entry.
    QVERIFY(payload.startsWith(Payload::encodeEntry(entries.first())));
    // As no count is sent, the reader goes on until the bytes run out; the size and the contents
    // show that it neither stops early nor adds an entry.
    const UDSEntryList back = Payload::decodeEntries(payload, &ok);
    QVERIFY(ok);
    QCOMPARE(back.size(), entries.size());
    QVERIFY(back == entries);

    // A batch cut in the middle of an entry yields the whole entries before it.
    const qsizetype oneEntry = Payload::encodeEntry(entries.first()).size();
    // The names "file0", "file1" and "file2" are equally long, so two and a half times the first
    // entry's length ends inside the third entry. ok turns false, yet the two whole entries are
    // still returned.
    const UDSEntryList cut = Payload::decodeEntries(payload.left(oneEntry * 2 + oneEntry / 2), &ok);
    QVERIFY(!ok);
    QCOMPARE(cut.size(), 2);
    QCOMPARE(cut[1], entries[1]);

    const UDSEntry single = Payload::decodeEntry(Payload::encodeEntry(entries[7]), &ok);
    QVERIFY(ok);
    QCOMPARE(single, entries[7]);
}

void CommandsTest::truncatedPayloads()
{
    // Every decoder on every prefix and on random corruptions of a valid payload:
    // no crash, no undefined behaviour (the suite runs under the sanitizers).
    const QUrl url(QStringLiteral("ftp://host/dir"));
    // The order matters further down: the corruption step leaves out the variant map by its
    // position, and the list of decoders is matched to this one by index.
    const QList<QByteArray> payloads {
        Payload::SetHost { QStringLiteral("host"), 21, QStringLiteral("u"), QStringLiteral("p") }.encode(),
        Payload::Put { url, true, true, 0644 }.encode(),
        Payload::Copy { url, url, 0644, true }.encode(),
        Payload::HostLookupResult { QStringLiteral("h"), { QHostAddress(QStringLiteral("127.0.0.1")) }, 0, QStringLiteral("e") }.encode(),
        Payload::MessageBox { 1, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e") }.encode(),
        Payload::WorkerStatus { 1, "p", QStringLiteral("h"), true, true, url, true }.encode(),
        Payload::encodeMetaData({ { QStringLiteral("k"), QStringLiteral("v") } }),
        Payload::encodeVariantMap({ { QStringLiteral("k"), 1 } }),
        Payload::encodeEntries({ makeEntry(QStringLiteral("a"), 1), makeEntry(QStringLiteral("b"), 2) }),
    };
    // Gives the same bytes to all these decoders, not just to the one they were made for. Results
    // and ok are ignored: the only demand is that nothing crashes or trips a sanitizer.
    const auto decodeAll = [](const QByteArray &bytes, bool withVariants) {
        bool ok;
        if (withVariants) {
            Payload::decodeVariantMap(bytes, &ok);
        }
        Payload::decodeUrl(bytes, &ok);
        Payload::decodeString(bytes, &ok);
        Payload::decodeInt(bytes, &ok);
        Payload::decodeInt64(bytes, &ok);
        Payload::decodeMetaData(bytes, &ok);
        Payload::decodeEntry(bytes, &ok);
        Payload::decodeEntries(bytes, &ok);
        Payload::SetHost::decode(bytes, &ok);
        Payload::Put::decode(bytes, &ok);
        Payload::Mkdir::decode(bytes, &ok);
        Payload::Rename::decode(bytes, &ok);
        Payload::Copy::decode(bytes, &ok);
        Payload::Del::decode(bytes, &ok);
        Payload::Chmod::decode(bytes, &ok);
        Payload::SetModificationTime::decode(bytes, &ok);
        Payload::Symlink::decode(bytes, &ok);
        Payload::Open::decode(bytes, &ok);
        Payload::Chown::decode(bytes, &ok);
        Payload::HostLookupResult::decode(bytes, &ok);
        Payload::PrivilegeAnswer::decode(bytes, &ok);
        Payload::Error::decode(bytes, &ok);
        Payload::MessageBox::decode(bytes, &ok);
        Payload::WorkerStatus::decode(bytes, &ok);
    };
    for (const QByteArray &payload : payloads) {
        // Starts with the empty payload and stops one byte short of the whole.
        for (qsizetype cut = 0; cut < payload.size(); ++cut) {
            decodeAll(payload.left(cut), true);
        }
    }
    // Corrupted bytes, except for variants: their container readers trust any count.
    const QList<QByteArray> corruptible = payloads.mid(0, payloads.size() - 2) + payloads.mid(payloads.size() - 1);
    // The fixed seed makes every run corrupt the same bytes, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes = corruptible[random.bounded(corruptible.size())];
        // One to four writes, as bounded(4) gives 0 to 3. Two of them may hit the same byte or
        // write the value already there, so fewer bytes may really change.
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i) {
            bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        }
        decodeAll(bytes, false);
    }

    // A proper prefix of a payload never reads as the whole of it: the
    // command's own decoder says it is incomplete. Lists have no count in
    // front, so a batch cut between two entries reads as the entries before
    // the cut, and a message box may end early: such a prefix may decode,
    // but never as the whole payload.
    using Decoder = std::function<bool(const QByteArray &, bool *)>;
    // For payloads in which every field is required: ok alone tells whether they were complete, so
    // the decoded value is dropped.
    const auto fixed = [](auto decode) {
        return Decoder([decode](const QByteArray &bytes, bool *ok) {
            decode(bytes, ok);
            return *ok;
        });
    };
    // For payloads of which a shorter part may decode without an error: the result must also equal
    // the full value. The decoding stands left of the &&, so ok is written before it is read.
    const auto whole = [](auto decode, auto expected) {
        return Decoder([decode, expected](const QByteArray &bytes, bool *ok) {
            return decode(bytes, ok) == expected && *ok;
        });
    };
    const QList<Decoder> decoders {
        fixed(&Payload::SetHost::decode),
        fixed(&Payload::Put::decode),
        fixed(&Payload::Copy::decode),
        fixed(&Payload::HostLookupResult::decode),
        // A message box may end before its don't-ask-again name, which is then empty.
        Decoder([](const QByteArray &bytes, bool *ok) {
            // A prefix that ends before the last field may set ok, but its name is then empty and
            // differs from "e", so it doesn't count as whole.
            return Payload::MessageBox::decode(bytes, ok).dontAskAgainName == QStringLiteral("e") && *ok;
        }),
        fixed(&Payload::WorkerStatus::decode),
        whole(&Payload::decodeMetaData, Payload::decodeMetaData(payloads[6], nullptr)),
        whole(&Payload::decodeVariantMap, Payload::decodeVariantMap(payloads[7], nullptr)),
        whole(&Payload::decodeEntries, Payload::decodeEntries(payloads[8], nullptr)),
    };
    // The loop below pairs both lists by index, so a payload added without its decoder has to stop
    // the test here.
    QCOMPARE(decoders.size(), payloads.size());
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        bool ok = false;
        // The uncut payload has to be accepted first; without this, a decoder that refuses
        // everything would pass the checks on prefixes.
        QVERIFY2(decoders[i](payloads[i], &ok), qPrintable(QStringLiteral("payload %1 does not decode whole").arg(i)));
        for (qsizetype cut = 0; cut < payloads[i].size(); ++cut) {
            // Set to true before each attempt, so a decoder that forgets to report the failure is
            // caught.
            ok = true;
            // For the list of two entries, a cut of 0 decodes to an empty list with ok true, and a
            // cut after the first entry to a list of one. Both differ from the expected list, so
            // neither counts as complete.
            QVERIFY2(!decoders[i](payloads[i].left(cut), &ok),
                qPrintable(QStringLiteral("payload %1 reads as complete from its first %2 of %3 bytes").arg(i).arg(cut).arg(payloads[i].size())));
        }
    }
}

QTEST_GUILESS_MAIN(CommandsTest)
#include "commandstest.moc"
