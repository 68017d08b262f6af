/*
 * Checks how host lookups are answered, cached, aged and evicted. Asynchronous lookups go through
 * testResolver(), which blocks on a semaphore until a test hands it a permit, so a test decides
 * when an answer exists and can count the requests made. The clock is replaced too, and tests age
 * entries by adding to s_now. The synchronous tests use address literals, cached names or the real
 * localhost and hand out no permits. The cache outlives the single test, so most tests ask for
 * unused names, and the localhost tests depend on their order.
 */
#include <QHostAddress>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "hostinfo.h"
#include "hostinfo_p.h"

#include <atomic>
#include <climits>

using Vexa::HostInfoAgentPrivate;

namespace {
// The present time for the cache, in milliseconds. Tests only add to it, so time does not run
// backwards between them.
std::atomic<qint64> s_now { 1000000 };
// Counts the lookups that reached the resolver. Comparing it before and after a call tells a
// cached answer from a new request.
std::atomic<int> s_requests { 0 };
// The resolver blocks until the test lets it answer.
QSemaphore s_release;

qint64 testClock()
{
    return s_now.load();
}

QHostInfo testResolver(const QString &name)
{
    // Counted before blocking, so a request still waiting for its permit is already visible to the
    // test.
    ++s_requests;
    // Each request uses up one permit. A test that starts a request has to release one, or the
    // resolver stays blocked.
    s_release.acquire();
    QHostInfo info;
    info.setHostName(name);
    if (name.startsWith(QLatin1String("fail"))) {
        info.setError(QHostInfo::HostNotFound);
        info.setErrorString(QStringLiteral("no such host"));
    } else {
        // The request count becomes the last part of the address: the third request answers
        // 192.0.2.3. Equal addresses in two answers thus point to one request. The count has to
        // stay at 255 or below for the address to parse.
        info.setAddresses({ QHostAddress(QStringLiteral("192.0.2.%1").arg(s_requests.load())) });
    }
    return info;
}

// Builds a successful answer by hand for cacheLookup(), which takes neither a resolver call nor a
// permit.
QHostInfo makeInfo(const QString &name, const QString &address)
{
    QHostInfo info;
    info.setHostName(name);
    info.setAddresses({ QHostAddress(address) });
    return info;
}

class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<QHostInfo> answers;
    // The thread the slot last ran in, null until the first answer.
    QThread *answeredOn = nullptr;

public Q_SLOTS:
    void slotHostInfo(const QHostInfo &info)
    {
        answers.append(info);
        answeredOn = QThread::currentThread();
    }
};
} // namespace

class HostInfoTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_nameCounter = 0;

    // Each test asks for names of its own, so answers cached by one never serve another.
    QString freshName()
    {
        return QStringLiteral("host%1.example.com").arg(++m_nameCounter);
    }

    // Starts an asynchronous lookup, lets the resolver answer and waits for it.
    void resolve(const QString &name, Receiver *receiver)
    {
        const qsizetype before = receiver->answers.size();
        Vexa::HostInfo::lookupHost(name, receiver, SLOT(slotHostInfo(QHostInfo)));
        // A cached answer is delivered before lookupHost() returns, so the list has already grown
        // and no permit may be released. A spare one would stay in the semaphore and let a later
        // request through before its test is ready.
        if (receiver->answers.size() == before) {
            s_release.release();
            QTRY_COMPARE(receiver->answers.size(), before + 1);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Both hooks go in before the first lookup, so that no entry carries a real time stamp and
        // no asynchronous request reaches the network.
        HostInfoAgentPrivate::setClockForTesting(testClock);
        HostInfoAgentPrivate::setResolverForTesting(testResolver);
        // Only resolverConfigChangeEmptiesTheCache watches a file that exists.
        HostInfoAgentPrivate::self()->setResolverConfigPathForTesting(m_dir.filePath(QStringLiteral("missing-resolv.conf")));
    }

    void syncLiteralAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << QStringLiteral("192.0.2.44");
        QTest::newRow("IPv6") << QStringLiteral("2001:db8::1");
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1");
    }

    void syncLiteralAddress()
    {
        QFETCH(QString, address);
        // A timeout of zero is enough because a literal address needs no lookup. The answer
        // carries no host name and leaves no entry in the cache.
        const QHostInfo info = Vexa::HostInfo::lookupHost(address, 0);
        QCOMPARE(info.error(), QHostInfo::NoError);
        QVERIFY(info.hostName().isEmpty());
        QCOMPARE(info.addresses(), QList<QHostAddress> { QHostAddress(address) });
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(address).error(), QHostInfo::HostNotFound);
    }

    void syncTimeoutZeroGivesUp()
    {
        // Nothing cached, and the lookup thread cannot answer in no time.
        const int letGo = Vexa::hostLookupsLetGoForTesting();
        // This has to run before syncLocalhost(), which puts localhost into the cache; with a
        // cached answer even a zero timeout succeeds, as syncUsesTheCache() shows.
        const QHostInfo info = Vexa::HostInfo::lookupHost(QStringLiteral("localhost"), 0);
        QCOMPARE(info.error(), QHostInfo::HostNotFound);
        QVERIFY(info.addresses().isEmpty());
        QVERIFY(info.hostName().isEmpty());
        // The late answer is dropped, not cached: once the lookup thread has let the lookup go, no answer is taken for it.
        QTRY_VERIFY_WITH_TIMEOUT(Vexa::hostLookupsLetGoForTesting() > letGo, 10000);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(QStringLiteral("localhost")).error(), QHostInfo::HostNotFound);
    }

    void syncLocalhost()
    {
        // No permit is released here: this lookup does not pass through testResolver() and returns
        // the real loopback address. Either address family will do, since that depends on the
        // system.
        const QHostInfo info = Vexa::HostInfo::lookupHost(QStringLiteral("localhost"), 10000);
        QCOMPARE(info.error(), QHostInfo::NoError);
        QVERIFY(info.addresses().contains(QHostAddress(QHostAddress::LocalHost)) || info.addresses().contains(QHostAddress(QHostAddress::LocalHostIPv6)));
        const QHostInfo cached = Vexa::HostInfo::lookupCachedHostInfoFor(QStringLiteral("localhost"));
        QCOMPARE(cached.error(), QHostInfo::NoError);
        QCOMPARE(cached.addresses(), info.addresses());
    }

    void syncFromManyThreads()
    {
        // The threads only count failures. The comparison is made on the test's own thread, after
        // all six have ended.
        std::atomic<int> failures { 0 };
        QList<QThread *> threads;
        for (int i = 0; i < 6; ++i) {
            threads.append(QThread::create([&failures] {
                for (int j = 0; j < 5; ++j) {
                    const QHostInfo info = Vexa::HostInfo::lookupHost(QStringLiteral("localhost"), 10000);
                    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                        ++failures;
                    }
                    // Reads the cache while other threads look up the same name; the result itself
                    // does not matter here.
                    Vexa::HostInfo::lookupCachedHostInfoFor(QStringLiteral("localhost"));
                }
            }));
            threads.last()->start();
        }
        for (QThread *thread : std::as_const(threads)) {
            QVERIFY(thread->wait(20000));
            delete thread;
        }
        QCOMPARE(failures.load(), 0);
    }

    void syncUsesTheCache()
    {
        const QString name = freshName();
        Vexa::HostInfo::cacheLookup(makeInfo(name, QStringLiteral("198.51.100.7")));
        // An uncached name fails with a zero timeout, so success proves that the answer came from
        // the cache.
        const QHostInfo info = Vexa::HostInfo::lookupHost(name, 0);
        QCOMPARE(info.error(), QHostInfo::NoError);
        QCOMPARE(info.addresses(), QList<QHostAddress> { QHostAddress(QStringLiteral("198.51.100.7")) });
    }

    void syncTimeoutNeverEndless_data()
    {
        QTest::addColumn<qulonglong>("timeout");
        QTest::addColumn<int>("wait");
        QTest::newRow("zero") << qulonglong(0) << 0;
        QTest::newRow("small") << qulonglong(1500) << 1500;
        QTest::newRow("largest int") << qulonglong(INT_MAX) << INT_MAX;
        // Cast to a 32-bit int, 3000000000 would become -1294967296, and Qt's waits commonly take
        // a negative timeout as endless. The expected wait is capped at INT_MAX instead. The two
        // negative rows below are huge values as unsigned long and meet the same cap.
        QTest::newRow("beyond int") << qulonglong(3000000000UL) << INT_MAX;
        QTest::newRow("minus one") << qulonglong(static_cast<unsigned long>(-1)) << INT_MAX;
        QTest::newRow("minus five") << qulonglong(static_cast<unsigned long>(-5)) << INT_MAX;
    }

    void syncTimeoutNeverEndless()
    {
        QFETCH(qulonglong, timeout);
        QTEST(HostInfoAgentPrivate::syncWaitMSecs(static_cast<unsigned long>(timeout)), "wait");
    }

    void asyncSharesOneRequest()
    {
        const QString name = freshName();
        const int before = s_requests.load();
        Receiver first;
        Receiver second;
        Vexa::HostInfo::lookupHost(name, &first, SLOT(slotHostInfo(QHostInfo)));
        Vexa::HostInfo::lookupHost(name, &second, SLOT(slotHostInfo(QHostInfo)));
        // One permit serves two lookups, because the second joins the request already under way. A
        // request of its own would need a second permit and raise the count by two.
        s_release.release();
        QTRY_COMPARE(first.answers.size(), 1);
        QTRY_COMPARE(second.answers.size(), 1);
        QCOMPARE(s_requests.load(), before + 1);
        QCOMPARE(first.answers.first().addresses(), second.answers.first().addresses());
        QCOMPARE(first.answeredOn, QThread::currentThread());
    }

    void asyncCachedAnswerArrivesAtOnce()
    {
        const QString name = freshName();
        Receiver receiver;
        resolve(name, &receiver);
        const int before = s_requests.load();
        Vexa::HostInfo::lookupHost(name, &receiver, SLOT(slotHostInfo(QHostInfo)));
        // Compared without waiting: the slot must have run before lookupHost() returned.
        QCOMPARE(receiver.answers.size(), 2);
        QCOMPARE(receiver.answers.at(1).addresses(), receiver.answers.at(0).addresses());
        QCOMPARE(s_requests.load(), before);
    }

    void asyncWithoutReceiverFillsTheCache()
    {
        const QString name = freshName();
        Vexa::HostInfo::lookupHost(name, nullptr, nullptr);
        s_release.release();
        // With no receiver to wait for, the test polls the cache until the answer has been stored.
        QTRY_COMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(name).error(), QHostInfo::NoError);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(name).hostName(), name);
    }

    void asyncAnswerReachesTheReceiversThread()
    {
        QThread thread;
        thread.start();
        auto *receiver = new Receiver;
        // An object can change threads only while it has no parent. Its slot is then expected to
        // run in the new thread, not in the one that asked.
        receiver->moveToThread(&thread);
        Vexa::HostInfo::lookupHost(freshName(), receiver, SLOT(slotHostInfo(QHostInfo)));
        s_release.release();
        QTRY_VERIFY(receiver->answeredOn != nullptr);
        QCOMPARE(receiver->answeredOn, &thread);
        // The thread has to end before the object living in it is deleted from here.
        thread.quit();
        QVERIFY(thread.wait());
        delete receiver;
    }

    void freshForFiveMinutes_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("299 s") << qint64(299000) << true;
        // The limit is inclusive: an entry of exactly 300000 ms is still fresh.
        QTest::newRow("exactly 300 s") << qint64(300000) << true;
        QTest::newRow("301 s") << qint64(301000) << false;
    }

    void freshForFiveMinutes()
    {
        QFETCH(qint64, age);
        QFETCH(bool, fromCache);
        const QString name = freshName();
        Receiver receiver;
        resolve(name, &receiver);
        // The entry was made at the old s_now, so this sets its age exactly. At 301000 the second
        // resolve() makes a new request and stores its answer, which is why the cached read at the
        // end succeeds in every row.
        s_now += age;
        const int before = s_requests.load();
        resolve(name, &receiver);
        QCOMPARE(s_requests.load(), fromCache ? before : before + 1);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(name).error(), QHostInfo::NoError);
    }

    void cachedReadAges()
    {
        const QString name = freshName();
        Vexa::HostInfo::cacheLookup(makeInfo(name, QStringLiteral("198.51.100.1")));
        // Reading the cache directly applies the age limit too, not only a full lookup.
        s_now += 301000;
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(name).error(), QHostInfo::HostNotFound);
    }

    void failuresAreNeverCached()
    {
        const QString name = QStringLiteral("fail-") + freshName();
        Receiver receiver;
        resolve(name, &receiver);
        QCOMPARE(receiver.answers.first().error(), QHostInfo::HostNotFound);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(name).error(), QHostInfo::HostNotFound);
        const int before = s_requests.load();
        // HostNotFound is also what a cache without the entry reports, so the read above cannot
        // tell a stored failure from none. The second request can.
        resolve(name, &receiver);
        QCOMPARE(s_requests.load(), before + 1);
    }

    void cacheLookupIgnoresErrorsAndNamelessAnswers()
    {
        const QString name = freshName();
        // The answer has a name and an address, so its error is the only reason left to refuse it.
        QHostInfo failed = makeInfo(name, QStringLiteral("198.51.100.2"));
        failed.setError(QHostInfo::UnknownError);
        Vexa::HostInfo::cacheLookup(failed);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(name).error(), QHostInfo::HostNotFound);

        Vexa::HostInfo::cacheLookup(makeInfo(QString(), QStringLiteral("198.51.100.3")));
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(QString()).error(), QHostInfo::HostNotFound);
    }

    void leastRecentlyUsedGoesFirst()
    {
        QStringList names;
        // This many insertions push out what earlier tests left behind. The clock stands still
        // meanwhile, so a miss further down means eviction and not age.
        for (int i = 0; i < HostInfoAgentPrivate::cacheSize; ++i) {
            names.append(freshName());
            Vexa::HostInfo::cacheLookup(makeInfo(names.last(), QStringLiteral("198.51.100.4")));
        }
        // Reading the oldest makes it the most recently used; the second oldest goes instead.
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(names.first()).error(), QHostInfo::NoError);
        const QString extra = freshName();
        Vexa::HostInfo::cacheLookup(makeInfo(extra, QStringLiteral("198.51.100.5")));
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(extra).error(), QHostInfo::NoError);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(names.first()).error(), QHostInfo::NoError);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(names.at(1)).error(), QHostInfo::HostNotFound);
        QCOMPARE(Vexa::HostInfo::lookupCachedHostInfoFor(names.at(2)).error(), QHostInfo::NoError);
    }

    void resolverConfigChangeEmptiesTheCache()
    {
        const QString path = m_dir.filePath(QStringLiteral("resolv.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("nameserver 192.0.2.53\n");
        file.close();
        HostInfoAgentPrivate::self()->setResolverConfigPathForTesting(path);

        const QString name = freshName();
        Receiver receiver;
        resolve(name, &receiver);
        int before = s_requests.load();
        // The file exists but has not changed since the first lookup, so no new request is made.
        resolve(name, &receiver);
        QCOMPARE(s_requests.load(), before);

        // ReadWrite keeps the content, and setFileTime() needs an open file. Only the modification
        // time changes, and a minute ahead is a clear difference even where file times are coarse.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        before = s_requests.load();
        resolve(name, &receiver);
        QCOMPARE(s_requests.load(), before + 1);

        // Gone again: nothing happens.
        QVERIFY(QFile::remove(path));
        before = s_requests.load();
        resolve(name, &receiver);
        QCOMPARE(s_requests.load(), before);
        // Back to a path without a file, as initTestCase() set it, so that a test added after this
        // one starts from the same state.
        HostInfoAgentPrivate::self()->setResolverConfigPathForTesting(m_dir.filePath(QStringLiteral("missing-resolv.conf")));
    }
};

QTEST_GUILESS_MAIN(HostInfoTest)
#include "hostinfotest.moc"
