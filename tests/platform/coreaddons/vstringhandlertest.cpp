/*
    Shortening texts in the middle or at the end, and wrap opportunities.
*/
#include "vstringhandler.h"

#include <QTest>

// The expected lengths count UTF-16 units, as QString::size does, and include the dots.
class VStringHandlerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void squeeze_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxlen");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("end");
        QTest::newRow("fits") << QStringLiteral("short") << 40 << QStringLiteral("short") << QStringLiteral("short");
        QTest::newRow("exact") << QStringLiteral("abcdef") << 6 << QStringLiteral("abcdef") << QStringLiteral("abcdef");
        // Of 10 characters the dots take 3 and leave 7. In the middle form these are shared
        // evenly, 3 on each side, so the result has 9; at the end all 7 are used.
        QTest::newRow("long") << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << 10 << QStringLiteral("abc...xyz") << QStringLiteral("abcdefg...");
        // When the limit is below three, the dots themselves are cut to fit and no text is kept.
        QTest::newRow("tiny") << QStringLiteral("abcdefgh") << 2 << QStringLiteral("..") << QStringLiteral("..");
        QTest::newRow("zero") << QStringLiteral("abcdefgh") << 0 << QString() << QString();
    }

    void squeeze()
    {
        QFETCH(QString, text);
        QFETCH(int, maxlen);
        QFETCH(QString, middle);
        QFETCH(QString, end);
        QCOMPARE(VStringHandler::csqueeze(text, maxlen), middle);
        QCOMPARE(VStringHandler::rsqueeze(text, maxlen), end);
        // The limit is an upper bound, not an exact length, since some results come out shorter.
        QVERIFY(VStringHandler::rsqueeze(text, maxlen).size() <= qMax(maxlen, 0));
    }

    void surrogateKeptWhole()
    {
        // A character outside the basic plane: four bytes in UTF-8, two units in a QString.
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        // Cutting after 5 characters would split the pair: it goes whole.
        QCOMPARE(VStringHandler::rsqueeze(QStringLiteral("abcd") + face + QStringLiteral("efghij"), 8), QStringLiteral("abcd..."));
        // Here the pair ends exactly at unit 5, which is 8 less the three dots, so it fits and is
        // kept.
        QCOMPARE(VStringHandler::rsqueeze(QStringLiteral("abc") + face + QStringLiteral("efghij"), 8), QStringLiteral("abc") + face + QStringLiteral("..."));
    }

    void preProcessWrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wrapped");
        // The zero width space, which allows a line break but shows nothing.
        const QString z(QChar(0x200B));
        QTest::newRow("plain") << QStringLiteral("hello world") << QStringLiteral("hello world");
        // A break is offered after each slash and dot, the leading slash included.
        QTest::newRow("path") << QStringLiteral("/home/user/file.txt")
                              << (QStringLiteral("/") + z + QStringLiteral("home/") + z + QStringLiteral("user/") + z + QStringLiteral("file.") + z
                                     + QStringLiteral("txt"));
        // Nothing follows the slash, so a break there would be pointless.
        QTest::newRow("trailing") << QStringLiteral("folder/") << QStringLiteral("folder/");
        // The space already allows a break, so none is added after the hyphen.
        QTest::newRow("before space") << QStringLiteral("a- b") << QStringLiteral("a- b");
        QTest::newRow("snake") << QStringLiteral("a_b") << (QStringLiteral("a_") + z + QStringLiteral("b"));
        // Text that already has its breaks comes back unchanged, so processing it twice does no
        // harm.
        QTest::newRow("twice") << (QStringLiteral("a/") + z + QStringLiteral("b")) << (QStringLiteral("a/") + z + QStringLiteral("b"));
    }

    void preProcessWrap()
    {
        QFETCH(QString, text);
        QFETCH(QString, wrapped);
        QCOMPARE(VStringHandler::preProcessWrap(text), wrapped);
    }
};

QTEST_GUILESS_MAIN(VStringHandlerTest)
#include "vstringhandlertest.moc"
