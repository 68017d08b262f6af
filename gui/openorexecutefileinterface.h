/*
    The question whether an executable file is to be run or opened.
*/
#ifndef OPENOREXECUTEFILEINTERFACE_H
#define OPENOREXECUTEFILEINTERFACE_H

#include "vexagui_export.h"

#include <QObject>
#include <QString>

#include <memory>

class VJob;

namespace Vexa {
class OpenOrExecuteFileInterfacePrivate;

/**
 * Found by a job among the direct children of a UI delegate. A prompt is
 * answered later with executeFile(true) (run it), executeFile(false) (open
 * it) or canceled(). This base cancels every prompt.
 */
class VEXAGUI_EXPORT OpenOrExecuteFileInterface : public QObject
{
    Q_OBJECT

public:
    explicit OpenOrExecuteFileInterface(QObject *parent = nullptr);
    ~OpenOrExecuteFileInterface() override;

    virtual void promptUserOpenOrExecute(VJob *job, const QString &mimetype);

Q_SIGNALS:
    void executeFile(bool enable);
    void canceled();

private:
    std::unique_ptr<OpenOrExecuteFileInterfacePrivate> const d;
};
} // namespace Vexa

#endif
