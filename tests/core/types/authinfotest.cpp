/*
 * Checks how AuthInfo stores its extra fields, keeps copies apart and travels through a
 * QDataStream. A shared sample object is turned into bytes and then read back whole, read piece by
 * piece, wrapped in a QVariant, cut short or altered. Equal bytes also serve as a test of equal
 * objects, which relies on the same content being written in the same order each time.
 */
#include <QDataStream>
#include <QRandomGenerator>
#include <QTest>

#include "authinfo.h"

using Vexa::AuthInfo;

namespace {
// Covers the streamed parts with recognisable values: eight strings, a mix of true and false
// flags, and extra fields holding a string, a bool and an int. It builds a new object per call, so
// a test can compare a used object with a fresh one.
AuthInfo sampleInfo()
{
    AuthInfo info;
    info.url = QUrl(QStringLiteral("ftp://alice@example.com:2121/pub/"));
    info.username = QStringLiteral("alice");
    info.password = QStringLiteral("s3cr\xc3\xa9t");
    info.prompt = QStringLiteral("Please log in");
    info.caption = QStringLiteral("Login");
    info.comment = QStringLiteral("realm");
    info.commentLabel = QStringLiteral("Site:");
    info.realmValue = QStringLiteral("ftp-realm");
    info.digestInfo = QStringLiteral("nonce=abc");
    info.verifyPath = true;
    info.readOnly = false;
    info.keepPassword = true;
    info.setModified(true);
    info.setExtraField(QStringLiteral("domain"), QStringLiteral("WORKGROUP"));
    info.setExtraFieldFlags(QStringLiteral("domain"), AuthInfo::ExtraFieldMandatory);
    info.setExtraField(QStringLiteral("anonymous"), false);
    info.setExtraField(QStringLiteral("port"), 2121);
    return info;
}

QByteArray encode(const AuthInfo &info)
{
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    s << info;
    return data;
}

// A failed QCOMPARE by default returns from this helper only, so the calling test records the
// failure but runs on. Extra fields are not compared here; callers that care about them check them
// separately.
void compareInfos(const AuthInfo &a, const AuthInfo &b)
{
    QCOMPARE(a.url, b.url);
    QCOMPARE(a.username, b.username);
    QCOMPARE(a.password, b.password);
    QCOMPARE(a.prompt, b.prompt);
    QCOMPARE(a.caption, b.caption);
    QCOMPARE(a.comment, b.comment);
    QCOMPARE(a.commentLabel, b.commentLabel);
    QCOMPARE(a.realmValue, b.realmValue);
    QCOMPARE(a.digestInfo, b.digestInfo);
    QCOMPARE(a.verifyPath, b.verifyPath);
    QCOMPARE(a.readOnly, b.readOnly);
    QCOMPARE(a.keepPassword, b.keepPassword);
    QCOMPARE(a.isModified(), b.isModified());
}
} // namespace

class AuthInfoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void absentExtraFields();
    void flagsThenValue();
    void copiesDoNotShareWrites();
    void roundTrip();
    void streamLayout();
    void titlesTravel();
    void insideVariants();
    void corruptExtraFields();
    void truncatedAndRandomInput();
};

void AuthInfoTest::defaults()
{
    const AuthInfo info;
    QVERIFY(info.url.isEmpty());
    QVERIFY(info.username.isEmpty());
    QVERIFY(info.password.isEmpty());
    QVERIFY(!info.verifyPath);
    QVERIFY(!info.readOnly);
    QVERIFY(!info.keepPassword);
    QVERIFY(!info.isModified());
}

void AuthInfoTest::absentExtraFields()
{
    AuthInfo info;
    QVERIFY(!info.getExtraField(QStringLiteral("missing")).isValid());
    // A field that does not exist reports an empty flag set, the same as a field stored without
    // flags. Only the invalid value above sets the two apart.
    QCOMPARE(info.getExtraFieldFlags(QStringLiteral("missing")), AuthInfo::FieldFlags());

    // Asking must not create the field: the written map stays empty.
    QCOMPARE(encode(info), encode(AuthInfo()));
}

// Flags and value of one field are set independently. Setting flags first gives a field whose
// value is still invalid, a later value must keep those flags, and later flags must keep the
// value.
void AuthInfoTest::flagsThenValue()
{
    AuthInfo info;
    info.setExtraFieldFlags(QStringLiteral("domain"), AuthInfo::ExtraFieldReadOnly);
    QVERIFY(!info.getExtraField(QStringLiteral("domain")).isValid());
    info.setExtraField(QStringLiteral("domain"), QStringLiteral("CORP"));
    QCOMPARE(info.getExtraFieldFlags(QStringLiteral("domain")), AuthInfo::FieldFlags(AuthInfo::ExtraFieldReadOnly));
    QCOMPARE(info.getExtraField(QStringLiteral("domain")).toString(), QStringLiteral("CORP"));
    info.setExtraFieldFlags(QStringLiteral("domain"), AuthInfo::ExtraFieldMandatory);
    QCOMPARE(info.getExtraField(QStringLiteral("domain")).toString(), QStringLiteral("CORP"));
}

void AuthInfoTest::copiesDoNotShareWrites()
{
    const AuthInfo original = sampleInfo();
    AuthInfo copy(original);
    compareInfos(copy, original);
    // Overwriting an existing key and inserting a new one are both tried, since either could reach
    // the original if the two objects shared their map.
    copy.setExtraField(QStringLiteral("domain"), QStringLiteral("OTHER"));
    copy.setExtraField(QStringLiteral("new"), 1);
    QCOMPARE(original.getExtraField(QStringLiteral("domain")).toString(), QStringLiteral("WORKGROUP"));
    QVERIFY(!original.getExtraField(QStringLiteral("new")).isValid());

    AuthInfo assigned;
    assigned = original;
    assigned.setExtraFieldFlags(QStringLiteral("domain"), AuthInfo::ExtraFieldNoFlags);
    QCOMPARE(original.getExtraFieldFlags(QStringLiteral("domain")), AuthInfo::FieldFlags(AuthInfo::ExtraFieldMandatory));
    // Comparing the bytes also covers extra fields and their flags, which compareInfos leaves out.
    QCOMPARE(encode(original), encode(sampleInfo()));
}

void AuthInfoTest::roundTrip()
{
    const AuthInfo info = sampleInfo();
    // The stream keeps its own copy of the byte array, so passing a temporary here is fine.
    QDataStream in(encode(info));
    AuthInfo read;
    // Reading must replace the map and not merge into it, so a field set beforehand has to be gone
    // afterwards.
    read.setExtraField(QStringLiteral("stale"), 1);
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    // The reader must consume exactly what the writer produced; otherwise the next value in a
    // shared stream would start at the wrong byte.
    QVERIFY(in.atEnd());
    compareInfos(read, info);
    QVERIFY(!read.getExtraField(QStringLiteral("stale")).isValid());
    QCOMPARE(read.getExtraField(QStringLiteral("domain")).toString(), QStringLiteral("WORKGROUP"));
    QCOMPARE(read.getExtraFieldFlags(QStringLiteral("domain")), AuthInfo::FieldFlags(AuthInfo::ExtraFieldMandatory));
    QCOMPARE(read.getExtraField(QStringLiteral("anonymous")), QVariant(false));
    QCOMPARE(read.getExtraField(QStringLiteral("port")), QVariant(2121));

    // The modified flag travels in both directions.
    AuthInfo unmodified = info;
    unmodified.setModified(false);
    QDataStream again(encode(unmodified));
    // The target still has its modified flag set from the first read, so the false in the stream
    // must really overwrite it.
    again >> read;
    QVERIFY(!read.isModified());
}

// Pins the byte format by reading it without AuthInfo's own operator: a version byte, the URL,
// eight strings, four bools, a 32-bit count, then pairs of name and field. A change in this order
// breaks peers that still use the old one.
void AuthInfoTest::streamLayout()
{
    AuthInfo info;
    info.url = QUrl(QStringLiteral("smb://host/share"));
    info.username = QStringLiteral("u");
    info.keepPassword = true;
    info.setModified(true);
    // Inserted as b, then a, but expected back as a, then b: fields are written in key order, not
    // in order of insertion.
    info.setExtraField(QStringLiteral("b"), 2);
    info.setExtraField(QStringLiteral("a"), 1);

    QDataStream in(encode(info));
    qint8 version = 0;
    QUrl url;
    QString texts[8];
    bool flags[4] = {};
    quint32 count = 0;
    QString firstName;
    AuthInfo::ExtraField firstField;
    QString secondName;
    in >> version >> url;
    for (QString &text : texts) {
        in >> text;
    }
    for (bool &flag : flags) {
        in >> flag;
    }
    in >> count >> firstName >> firstField >> secondName;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(version, qint8(1));
    QCOMPARE(url, info.url);
    QCOMPARE(texts[0], QStringLiteral("u"));
    // The two flags set above, keepPassword and modified, are expected in the last two of the four
    // slots.
    QCOMPARE(flags[2], true);
    QCOMPARE(flags[3], true);
    QCOMPARE(count, 2u);
    QCOMPARE(firstName, QStringLiteral("a"));
    QCOMPARE(firstField.value, QVariant(1));
    QCOMPARE(secondName, QStringLiteral("b"));
}

void AuthInfoTest::titlesTravel()
{
    // Titles are only ever set by a peer's stream; build one by hand.
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << qint8(1) << QUrl();
        for (int i = 0; i < 8; ++i) {
            out << QString();
        }
        out << false << false << false << false;
        AuthInfo::ExtraField field;
        field.customTitle = QStringLiteral("Domain");
        field.flags = AuthInfo::ExtraFieldReadOnly;
        field.value = QStringLiteral("CORP");
        out << quint32(1) << QStringLiteral("domain") << field;
    }
    QDataStream in(data);
    AuthInfo read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.getExtraField(QStringLiteral("domain")).toString(), QStringLiteral("CORP"));

    // Written again, the title is still there.
    QCOMPARE(encode(read), data);
}

void AuthInfoTest::insideVariants()
{
    // A QVariant writes a custom type by its name, so the reader can only rebuild the value if
    // that name is registered. The nested type must be found under its unqualified name as well.
    QVERIFY(QMetaType::fromName("Vexa::AuthInfo").isValid());
    QCOMPARE(QMetaType::fromName("ExtraField"), QMetaType::fromType<AuthInfo::ExtraField>());

    const AuthInfo info = sampleInfo();
    AuthInfo::ExtraField field;
    field.customTitle = QStringLiteral("t");
    field.value = 5;
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << QVariant::fromValue(info) << QVariant::fromValue(field);
    }
    QDataStream in(data);
    QVariant first, second;
    in >> first >> second;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(first.metaType(), QMetaType::fromType<AuthInfo>());
    compareInfos(first.value<AuthInfo>(), info);
    QCOMPARE(second.value<AuthInfo::ExtraField>().customTitle, QStringLiteral("t"));
    QCOMPARE(second.value<AuthInfo::ExtraField>().value, QVariant(5));
}

void AuthInfoTest::corruptExtraFields()
{
    QByteArray data = encode(sampleInfo());
    // Cut into the last extra field: the map comes back empty, the stream
    // reports the failure, and what was read before stays.
    data.chop(3);
    QDataStream in(data);
    AuthInfo read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
    QCOMPARE(read.username, QStringLiteral("alice"));
    // In key order the fields are anonymous, domain, port, so the cut falls into port. The two
    // fields before it were complete, yet they must be dropped too: the map is taken whole or not
    // at all.
    QVERIFY(!read.getExtraField(QStringLiteral("anonymous")).isValid());
    QVERIFY(!read.getExtraField(QStringLiteral("domain")).isValid());

    // A map that claims four billion fields ends with the data.
    QByteArray hostile;
    {
        // Only one name follows the huge count, and no field for it. Reading has to stop at the
        // first stream error instead of looping on the count, and the half-read entry x must not
        // appear.
        QDataStream out(&hostile, QIODevice::WriteOnly);
        out << qint8(1) << QUrl();
        for (int i = 0; i < 8; ++i) {
            out << QString();
        }
        out << false << false << false << false << quint32(0xFFFFFFFF) << QStringLiteral("x");
    }
    QDataStream hostileIn(hostile);
    hostileIn >> read;
    QCOMPARE(hostileIn.status(), QDataStream::ReadPastEnd);
    QVERIFY(!read.getExtraField(QStringLiteral("x")).isValid());
}

void AuthInfoTest::truncatedAndRandomInput()
{
    const QByteArray full = encode(sampleInfo());
    // Stops one byte before the full size, so each prefix lacks something and must leave the
    // stream in an error state, including the empty one.
    for (qsizetype length = 0; length < full.size(); ++length) {
        QDataStream in(full.left(length));
        AuthInfo read;
        in >> read;
        QVERIFY(in.status() != QDataStream::Ok);
    }

    // The fixed seed makes a failing round repeatable.
    QRandomGenerator rng(1105);
    for (int round = 0; round < 3000; ++round) {
        QByteArray data = full;
        // The upper bound is exclusive, giving one to seven overwritten bytes.
        const int flips = rng.bounded(1, 8);
        for (int i = 0; i < flips; ++i) {
            data[rng.bounded(int(data.size()))] = static_cast<char>(rng.bounded(256));
        }
        // The extra one lets the full length be drawn too. No status is checked afterwards because
        // altered bytes may still form a valid object; the round only has to read and write again
        // without crashing or hanging.
        data.truncate(rng.bounded(0, int(data.size()) + 1));
        QDataStream in(data);
        AuthInfo read;
        in >> read;
        (void)encode(read);
    }
}

QTEST_GUILESS_MAIN(AuthInfoTest)

#include "authinfotest.moc"
