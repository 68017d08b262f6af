#include <QTest>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

class VexaListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void output_data();
    void output();

private:
    QTemporaryDir m_dir;
};

void VexaListTest::initTestCase()
{
    if (QByteArray(VEXA_LIST_PROGRAM).isEmpty() || !QFileInfo::exists(QStringLiteral(VEXA_LIST_PROGRAM))) {
        QSKIP("the examples are not built");
    }
    QVERIFY(m_dir.isValid());
    QFile file(m_dir.filePath(QStringLiteral("a.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
}

void VexaListTest::output_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expectedLine");
    // The default line: type, size, time, name; -l adds permissions, owner, group and icon before the name.
    QTest::newRow("default") << QStringList() << QStringLiteral("file  %1  %2  a.txt");
    QTest::newRow("details") << QStringList { QStringLiteral("-l") } << QStringLiteral("file  %1  %2  -rw-r--r--  %3  %4  text-plain  a.txt");
    QTest::newRow("details, long name") << QStringList { QStringLiteral("--details") } << QStringLiteral("file  %1  %2  -rw-r--r--  %3  %4  text-plain  a.txt");
}

void VexaListTest::output()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expectedLine);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(VEXA_LIST_PROGRAM), options << m_dir.path());
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QFileInfo info(m_dir.filePath(QStringLiteral("a.txt")));
    const QString time = info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const QString expected = expectedLine.arg(QStringLiteral("%1").arg(3, 12), time, info.owner(), info.group());
    QCOMPARE(lines.first(), expected);
}

QTEST_GUILESS_MAIN(VexaListTest)
#include "vexalisttest.moc"
