// A plug-in that describes a protocol but has no worker factory: the
// launcher must refuse it, and the tests copy it to make plug-in files that
// go missing.
#include <QObject>
#include <QtPlugin>

class NotAWorker : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.test.notaworker" FILE "notaworker.json")
};

#include "notaworker.moc"
