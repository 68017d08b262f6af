// Describes "file" without a worker factory: creation must fall back to a process.
#include <QObject>
#include <QtPlugin>

class NotAFileWorker : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.test.notafileworker" FILE "notafileworker.json")
};

#include "notafileworker.moc"
