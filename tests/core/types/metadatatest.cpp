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
    void orderedByKey()
    {
        MetaData m;
        m.insert(QStringLiteral("zeta"), QStringLiteral("1"));
        m.insert(QStringLiteral("alpha"), QStringLiteral("2"));
        m.insert(QStringLiteral("mid"), QStringLiteral("3"));
        QCOMPARE(m.keys(), (QStringList { QStringLiteral("alpha"), QStringLiteral("mid"), QStringLiteral("zeta") }));
    }

    void streamFormIsThatOfAStringMap()
    {
        MetaData m;
        m.insert(QStringLiteral("b"), QStringLiteral("two"));
        m.insert(QStringLiteral("a"), QString());
        QMap<QString, QString> plain = m;

        QByteArray fromMeta;
        QByteArray fromMap;
        {
            QDataStream s(&fromMeta, QIODevice::WriteOnly);
            s << m;
            QDataStream t(&fromMap, QIODevice::WriteOnly);
            t << plain;
        }
        QCOMPARE(fromMeta, fromMap);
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

    void implicitlyShared()
    {
        MetaData a;
        a.insert(QStringLiteral("k"), QStringLiteral("v"));
        MetaData b = a;
        b.insert(QStringLiteral("k"), QStringLiteral("w"));
        QCOMPARE(a.value(QStringLiteral("k")), QStringLiteral("v"));
    }

    void travelsThroughQueuedSignals()
    {
        QCOMPARE(QMetaType::fromName("Vexa::MetaData"), QMetaType::fromType<MetaData>());
        MetaDataObject sender;
        MetaData received;
        QObject::connect(&sender, SIGNAL(sent(Vexa::MetaData)), this, SLOT(deliver(Vexa::MetaData)), Qt::QueuedConnection);
        m_received = &received;
        MetaData m;
        m.insert(QStringLiteral("x"), QStringLiteral("y"));
        Q_EMIT sender.sent(m);
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, m);
    }

    void debugForm()
    {
        MetaData m;
        m.insert(QStringLiteral("a"), QStringLiteral("b"));
        QString s1;
        QString s2;
        QDebug(&s1) << m;
        QDebug(&s2) << QMap<QString, QString>(m);
        QCOMPARE(s1, s2);
    }

public Q_SLOTS:
    void deliver(const Vexa::MetaData &data)
    {
        *m_received = data;
    }

private:
    MetaData *m_received = nullptr;
};

QTEST_GUILESS_MAIN(MetaDataTest)
#include "metadatatest.moc"
