/*
 * Checks the conversion of file names and URL parts between text and the bytes of a remote
 * charset. The main rule under test is that conversion does not fail: an unknown charset becomes
 * UTF-8, and bytes or characters that do not fit are converted as Latin-1. Each test makes its own
 * VRemoteEncoding, so nothing is carried from one to the next. Within a test, calls on the same
 * object show that no state remains between names.
 */
#include <QTest>

#include "vremoteencoding.h"

class VRemoteEncodingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fallbackToUtf8_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("null") << QByteArray();
        QTest::newRow("unknown") << QByteArrayLiteral("no-such-charset-42");
    }

    void fallbackToUtf8()
    {
        QFETCH(QByteArray, name);
        // constData() of a null QByteArray points to an empty string, so the null case has to be
        // passed as nullptr by hand.
        VRemoteEncoding enc(name.isNull() ? nullptr : name.constData());
        QCOMPARE(QByteArray(enc.encoding()), QByteArrayLiteral("UTF-8"));
        const QByteArray utf8 = QStringLiteral("caf\u00e9 \u4e2d").toUtf8();
        QCOMPARE(enc.decode(utf8), QStringLiteral("caf\u00e9 \u4e2d"));
        QCOMPARE(enc.encode(QStringLiteral("caf\u00e9 \u4e2d")), utf8);
    }

    void latin1DecodesEveryByte()
    {
        VRemoteEncoding enc("ISO-8859-1");
        QByteArray all;
        // Starts at 1 because a zero byte does not occur in file names. Each of the other 255
        // bytes must come back unchanged.
        for (int i = 1; i < 256; ++i) {
            all.append(char(i));
        }
        QCOMPARE(enc.decode(all), QString::fromLatin1(all));
        QCOMPARE(enc.encode(QString::fromLatin1(all)), all);
    }

    void invalidUtf8ReadsAsLatin1()
    {
        VRemoteEncoding enc("UTF-8");
        // The byte EF opens a three-byte sequence, but "v" cannot continue it. The whole name is
        // then read as Latin-1, not just the bad bytes. The length is given explicitly: six bytes.
        const QByteArray broken("na\xefve\xff", 6);
        QCOMPARE(enc.decode(broken), QString::fromLatin1(broken));
    }

    void truncatedSequenceDoesNotLeakIntoNextName()
    {
        VRemoteEncoding enc("UTF-8");
        // A lead byte at the end is held back by a stateful decoder.
        const QByteArray cut("abc\xc3", 4);
        QCOMPARE(enc.decode(cut), QString::fromLatin1(cut));
        // Had the C3 of the previous name been kept, it would stand before this one and spoil its
        // first letter.
        QCOMPARE(enc.decode(QByteArrayLiteral("\xc3\xa9t\xc3\xa9")), QStringLiteral("\u00e9t\u00e9"));
        QCOMPARE(enc.decode(QByteArrayLiteral("plain")), QStringLiteral("plain"));
    }

    void unencodableTextFallsBackToLatin1()
    {
        VRemoteEncoding enc("ISO-8859-1");
        const QString text = QStringLiteral("a\u4e2db");
        // The expected bytes come from toLatin1 itself, because what takes the place of the
        // character is up to Qt.
        QCOMPARE(enc.encode(text), text.toLatin1());
    }

    void otherCharset()
    {
        VRemoteEncoding enc("ISO-8859-15");
        // Not every Qt build has this charset. The fallback to UTF-8 gives that away, and the test
        // is then skipped.
        if (QByteArray(enc.encoding()) == "UTF-8") {
            QSKIP("this Qt knows no ISO-8859-15");
        }
        // In ISO-8859-15 the byte A4 is the euro sign and in Latin-1 it is not, so a silent
        // fallback to Latin-1 would be caught.
        QCOMPARE(enc.decode(QByteArray("\xa4", 1)), QStringLiteral("\u20ac"));
        QCOMPARE(enc.encode(QStringLiteral("\u20ac")), QByteArray("\xa4", 1));
    }

    // The flag matters only for paths that end in a slash. For /pub/dir/ ignoring it gives the
    // parent /pub/, keeping it gives /pub/dir/, and the file name is empty either way. Escapes are
    // decoded once: %25x becomes %x and is not decoded again.
    void urlParts_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("ignoreTrailingSlash");
        QTest::addColumn<QByteArray>("directory");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("file") << QUrl(QStringLiteral("ftp://h/pub/a%20b/c.txt")) << true << QByteArrayLiteral("/pub/a b/") << QByteArrayLiteral("c.txt")
                              << QByteArrayLiteral("/pub/a b/c.txt");
        QTest::newRow("folder, ignore slash") << QUrl(QStringLiteral("ftp://h/pub/dir/")) << true << QByteArrayLiteral("/pub/") << QByteArray()
                                              << QByteArrayLiteral("/pub/dir/");
        QTest::newRow("folder, keep slash") << QUrl(QStringLiteral("ftp://h/pub/dir/")) << false << QByteArrayLiteral("/pub/dir/") << QByteArray()
                                            << QByteArrayLiteral("/pub/dir/");
        QTest::newRow("root") << QUrl(QStringLiteral("ftp://h/")) << true << QByteArrayLiteral("/") << QByteArray() << QByteArrayLiteral("/");
        QTest::newRow("no path") << QUrl(QStringLiteral("ftp://h")) << true << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("encoded") << QUrl(QStringLiteral("ftp://h/d%C3%A9j%C3%A0/%25x")) << true << QByteArrayLiteral("/d\xc3\xa9j\xc3\xa0/")
                                 << QByteArrayLiteral("%x") << QByteArrayLiteral("/d\xc3\xa9j\xc3\xa0/%x");
    }

    void urlParts()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, ignoreTrailingSlash);
        QFETCH(QByteArray, directory);
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, path);
        // Made without a charset, and the "encoded" row shows that this means UTF-8: its letters
        // are expected as two bytes each.
        VRemoteEncoding enc;
        QCOMPARE(enc.directory(url, ignoreTrailingSlash), directory);
        QCOMPARE(enc.fileName(url), fileName);
        QCOMPARE(enc.encode(url), path);
    }

    void setEncodingSwitches()
    {
        VRemoteEncoding enc("UTF-8");
        // A change has to reach the converter and not only the reported name: the same letter is
        // E9 in Latin-1 and C3 A9 after nullptr has brought UTF-8 back.
        enc.setEncoding("ISO-8859-1");
        QCOMPARE(enc.encode(QStringLiteral("\u00e9")), QByteArray("\xe9", 1));
        enc.setEncoding(nullptr);
        QCOMPARE(QByteArray(enc.encoding()), QByteArrayLiteral("UTF-8"));
        QCOMPARE(enc.encode(QStringLiteral("\u00e9")), QByteArrayLiteral("\xc3\xa9"));
    }
};

QTEST_GUILESS_MAIN(VRemoteEncodingTest)
#include "vremoteencodingtest.moc"
