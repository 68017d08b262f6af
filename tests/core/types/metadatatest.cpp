/*
 * Checks that MetaData, a map from string to string, has the stream form of such a map, can be
 * looked up by type name, and survives queued calls. The queued test sends a map through a signal
 * and through a call by name; both end in deliver(), which stores it where m_received points.
 */
#include <QDataStream>
#include <QTest>

#include "metadata.h"

using Vexa::MetaData;

class MetaDataObject : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void sent(const Vexa::MetaData &data);
};

class MetaDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void streamFormIsThatOfAStringMap()
    {
        MetaData m;
        // Inserted before "a" on purpose, so the sorted order in the bytes must come from the map.
        // The null value of "a" has to survive too.
        m.insert(QStringLiteral("b"), QStringLiteral("two"));
        m.insert(QStringLiteral("a"), QString());

        QByteArray fromMeta;
        {
            QDataStream s(&fromMeta, QIODevice::WriteOnly);
            s << m;
        }
        // count, then key and value of each entry in key order
        QByteArray expected;
        {
            QDataStream s(&expected, QIODevice::WriteOnly);
            s << quint32(2) << QStringLiteral("a") << QString() << QStringLiteral("b") << QStringLiteral("two");
        }
        QCOMPARE(fromMeta, expected);

        MetaData back;
        QDataStream r(fromMeta);
        r >> back;
        QCOMPARE(r.status(), QDataStream::Ok);
        QCOMPARE(back, m);
    }

    void knownByNameOnceAMapExists_data()
    {
        QTest::addColumn<int>("made");
        QTest::newRow("default") << 0;
        QTest::newRow("from a map") << 1;
    }

    void knownByNameOnceAMapExists()
    {
        QFETCH(int, made);
        // Built before the lookup by name; the row decides which constructor runs first.
        const MetaData m = made == 0 ? MetaData() : MetaData(QMap<QString, QString> { { QStringLiteral("k"), QStringLiteral("v") } });
        QCOMPARE(QMetaType::fromName("Vexa::MetaData"), QMetaType::fromType<MetaData>());
    }

    void travelsThroughQueuedSignals()
    {
        MetaData received;
        MetaDataObject sender;
        // A queued connection copies the argument into an event, and a string-based one has to
        // find its type by the name written here.
        QObject::connect(&sender, SIGNAL(sent(Vexa::MetaData)), this, SLOT(deliver(Vexa::MetaData)), Qt::QueuedConnection);
        // Must be set before the event loop runs, since deliver() writes through it unchecked.
        m_received = &received;
        MetaData m;
        m.insert(QStringLiteral("x"), QStringLiteral("y"));
        Q_EMIT sender.sent(m);
        // Still empty: the call waits in the queue until QTRY_COMPARE runs the event loop.
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, m);

        // An invocation that names the type as a string.
        received.clear();
        QVERIFY(QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection, Q_ARG(Vexa::MetaData, m)));
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, m);
    }

public Q_SLOTS:
    void deliver(const Vexa::MetaData &data)
    {
        *m_received = data;
    }

private:
    // Points at a local variable of the running test, so it is valid only until that test returns.
    MetaData *m_received = nullptr;
};

QTEST_GUILESS_MAIN(MetaDataTest)
#include "metadatatest.moc"
