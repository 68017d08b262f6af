/*
 * Holds VACL to being an access list that stores nothing: whatever text or mode it is built from,
 * it stays invalid and reads back as zeros and empty lists. Setters are then called and the values
 * read again, to show that a reported success changes nothing. The streaming part relies on this
 * too, since a list built from real text must still be written as an empty string.
 */
#include <QDataStream>
#include <QTest>

#include "vacl.h"

class VACLTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Well-formed lists stand beside a null string and garbage because all four must give the same
    // result, so no expected column is needed.
    void holdsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("basic") << QStringLiteral("user::rw-\ngroup::r--\nother::r--\n");
        QTest::newRow("extended") << QStringLiteral("user::rwx\nuser:alice:r-x\ngroup::r-x\nmask::r-x\nother::---\n");
        QTest::newRow("garbage") << QStringLiteral("not an acl");
    }

    void holdsNothing()
    {
        QFETCH(QString, text);
        VACL acl(text);
        QVERIFY(!acl.isValid());
        QVERIFY(!acl.isExtended());
        QVERIFY(acl.asString().isEmpty());
        QCOMPARE(acl.ownerPermissions(), 0);
        QCOMPARE(acl.basePermissions(), mode_t(0));
        QVERIFY(acl == VACL(mode_t(0644)));
        QVERIFY(!(acl != VACL()));

        // The flag starts opposite to the expected answer, so a call that leaves it untouched
        // fails. The mask alone is reported as existing, with value 0.
        bool exists = false;
        QCOMPARE(acl.maskPermissions(exists), 0);
        QVERIFY(exists);
        exists = true;
        QCOMPARE(acl.namedUserPermissions(QStringLiteral("alice"), &exists), 0);
        QVERIFY(!exists);
        exists = true;
        QCOMPARE(acl.namedGroupPermissions(QStringLiteral("staff"), &exists), 0);
        QVERIFY(!exists);
        QCOMPARE(acl.namedUserPermissions(QStringLiteral("alice"), nullptr), 0);
        QVERIFY(acl.allUserPermissions().isEmpty());
        QVERIFY(acl.allGroupPermissions().isEmpty());
    }

    void changesAreAcceptedButNotStored()
    {
        VACL acl;
        // Unlike the setters below, setACL() reports failure, even for a well-formed text.
        QVERIFY(!acl.setACL(QStringLiteral("user::rwx\ngroup::---\nother::---\n")));
        QVERIFY(acl.setOwnerPermissions(7));
        QVERIFY(acl.setOwningGroupPermissions(5));
        QVERIFY(acl.setOthersPermissions(4));
        QVERIFY(acl.setMaskPermissions(5));
        QVERIFY(acl.setNamedUserPermissions(QStringLiteral("alice"), 6));
        QVERIFY(acl.setNamedGroupPermissions(QStringLiteral("staff"), 6));
        QVERIFY(acl.setAllUserPermissions({ { QStringLiteral("bob"), 4 } }));
        QVERIFY(acl.setAllGroupPermissions({ { QStringLiteral("wheel"), 4 } }));
        QCOMPARE(acl.ownerPermissions(), 0);
        QVERIFY(acl.allUserPermissions().isEmpty());
        VACL copy(acl);
        copy = VACL(QStringLiteral("user::rwx"));
        QVERIFY(!copy.isValid());
    }

    void streamsOneEmptyString()
    {
        QByteArray data;
        {
            QDataStream out(&data, QIODevice::WriteOnly);
            // The second string marks where the list's output ends: "next" comes back second only
            // if exactly one string was written before it.
            out << VACL(QStringLiteral("user::rwx")) << QStringLiteral("next");
        }
        {
            QDataStream in(data);
            QString first;
            QString second;
            in >> first >> second;
            QVERIFY(first.isEmpty());
            QCOMPARE(second, QStringLiteral("next"));
        }
        {
            // Reading consumes exactly the ACL's text, whatever it says.
            QByteArray foreign;
            QDataStream out(&foreign, QIODevice::WriteOnly);
            out << QStringLiteral("user::rwx\nother::---\n") << qint32(42);
            QDataStream in(foreign);
            VACL acl;
            qint32 after = 0;
            in >> acl >> after;
            QCOMPARE(after, 42);
            QCOMPARE(in.status(), QDataStream::Ok);
            QVERIFY(!acl.isValid());
        }
    }
};

QTEST_GUILESS_MAIN(VACLTest)
#include "vacltest.moc"
