/*
 * Checks users, groups and their ids against the account database of the machine. For the running
 * user the expected values are read at run time with the C library, so no login name is fixed, but
 * the account must have an entry in the database. Root serves as the known account, while made-up
 * names and an id next to the invalid one cover failed lookups. The last slots check the limits on
 * lists and lookups from several threads at once.
 */
#include <QTest>

#include "vuser.h"
#include "vusergroup.h"
#include "vuserid.h"

#include <atomic>
#include <thread>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

class VUserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void currentUserMatchesTheDatabase()
    {
        const VUser user;
        QVERIFY(user.isValid());
        QCOMPARE(user.userId().nativeId(), ::geteuid());
        // The result lives in storage owned by the C library that a later lookup may overwrite, so
        // it is read before the new lookups by name below.
        const passwd *pw = ::getpwuid(::geteuid());
        QVERIFY(pw);
        QCOMPARE(user.loginName(), QString::fromLocal8Bit(pw->pw_name));
        QCOMPARE(user.homeDir(), QString::fromLocal8Bit(pw->pw_dir));
        QCOMPARE(user.groupId().nativeId(), pw->pw_gid);
        QCOMPARE(user.isSuperUser(), ::geteuid() == 0);

        QCOMPARE(VUser(user.loginName()), user);
        // The default constructor takes the effective id, this one the real id. They differ when a
        // program runs with changed rights.
        QCOMPARE(VUser(VUser::UseRealUserID).userId(), VUserId::currentUserId());
        QCOMPARE(VUserId::fromName(user.loginName()), user.userId());
    }

    void rootIsTheSuperUser()
    {
        const VUser root { VUserId(0) };
        QVERIFY(root.isValid());
        QVERIFY(root.isSuperUser());
        QCOMPARE(root.loginName(), QStringLiteral("root"));
        QCOMPARE(VUserId::fromName(QStringLiteral("root")).nativeId(), uid_t(0));
        // True on Linux; BSD systems call group 0 wheel.
        QCOMPARE(VGroupId::fromName(QStringLiteral("root")).nativeId(), gid_t(0));
        QCOMPARE(VUserGroup(VGroupId(0)).name(), QStringLiteral("root"));
    }

    void unknownNamesAndIds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << QStringLiteral("no-such-user-vexa-7f3a");
        QTest::newRow("blank") << QStringLiteral(" ");
    }

    void unknownNamesAndIds()
    {
        QFETCH(QString, name);
        QVERIFY(!VUserId::fromName(name).isValid());
        QVERIFY(!VGroupId::fromName(name).isValid());
        // The all-ones id marks "invalid", the same value the C library uses for it.
        QCOMPARE(VUserId::fromName(name).nativeId(), uid_t(-1));

        const VUser user(name);
        QVERIFY(!user.isValid());
        // Matters because 0 is root: an unknown user must not end up with a zero id and pass for
        // the super user.
        QVERIFY(!user.isSuperUser());
        QVERIFY(user.loginName().isEmpty());
        QVERIFY(user.groups().isEmpty());
        QVERIFY(!VUserGroup(name).isValid());
    }

    void unknownIdKeepsTheId()
    {
        // No account database gives out the id just below the "invalid" one.
        const VUserId id(uid_t(-2));
        const VUser user(id);
        QVERIFY(!user.isValid());
        // A failed lookup by id makes the user invalid but keeps the number, so a caller can still
        // show it.
        QCOMPARE(user.userId(), id);
        const VUserGroup group { VGroupId(gid_t(-2)) };
        QVERIFY(!group.isValid());
        QVERIFY(group.name().isEmpty());
        QCOMPARE(group.groupId(), VGroupId(gid_t(-2)));
        // An invalid group is not equal even to itself. To compare such groups, compare their ids,
        // as the line above does.
        QVERIFY(!(group == group));
        // Printed as -1, not as the large unsigned number that is stored.
        QCOMPARE(VUserId().toString(), QStringLiteral("-1"));
        QCOMPARE(VUserId(42).toString(), QStringLiteral("42"));
    }

    void groupsStartWithThePrimaryGroup()
    {
        const VUser user;
        const QList<VUserGroup> groups = user.groups();
        QVERIFY(!groups.isEmpty());
        QCOMPARE(groups.first().groupId(), user.groupId());
        QCOMPARE(VUserGroup().groupId(), VGroupId::currentEffectiveGroupId());
        // The primary group may also be in the system's own list for the user; it must not appear
        // a second time after the first place.
        for (qsizetype i = 1; i < groups.size(); ++i) {
            QVERIFY(!(groups.at(i) == groups.first()));
        }
        // The limit counts the primary group, so 1 leaves just that one and 0 leaves nothing.
        QCOMPARE(user.groups(1).size(), 1);
        QVERIFY(user.groups(0).isEmpty());
        const group *gr = ::getgrgid(user.groupId().nativeId());
        QVERIFY(gr);
        QCOMPARE(user.groupNames(1), QStringList { QString::fromLocal8Bit(gr->gr_name) });
    }

    void allUserNamesHonoursTheLimit()
    {
        const QStringList all = VUser::allUserNames();
        QVERIFY(all.contains(QStringLiteral("root")));
        QCOMPARE(VUser::allUserNames(1).size(), 1);
        // A limited list is the start of the full one, in the same order.
        QCOMPARE(VUser::allUserNames(1).first(), all.first());
        QVERIFY(VUser::allUserNames(0).isEmpty());
    }

    void lookupsFromManyThreads()
    {
        const QString login = VUser().loginName();
        // The threads count their failures because QCOMPARE would return from the lambda alone and
        // the slot would go on.
        std::atomic<int> failures { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // The lambda holds references to login and failures, which stay alive because all
            // threads are joined before the slot ends.
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    if (VUser(login).loginName() != login || VUserGroup(VGroupId(0)).name() != QLatin1String("root") || !VUserId::fromName(login).isValid()) {
                        ++failures;
                    }
                }
            });
        }
        // Joining comes before reading the count, and a std::thread destroyed while still joinable
        // ends the program.
        for (auto &thread : threads) {
            thread.join();
        }
        QCOMPARE(failures.load(), 0);
    }
};

QTEST_GUILESS_MAIN(VUserTest)
#include "vusertest.moc"
