/*
    Asks whether a program the user has not marked as trusted may run.
*/
#ifndef VEXA_UNTRUSTEDPROGRAMHANDLERINTERFACE_H
#define VEXA_UNTRUSTEDPROGRAMHANDLERINTERFACE_H

#include "vexacore_export.h"

#include <QObject>
#include <QString>

#include "vjob.h"

namespace Vexa {
/**
 * Found as a direct child object of a job's UI delegate. This base refuses
 * every program; a user-interface layer derives from it and asks.
 */
class VEXACORE_EXPORT UntrustedProgramHandlerInterface : public QObject
{
    Q_OBJECT

public:
    explicit UntrustedProgramHandlerInterface(QObject *parent = nullptr);
    ~UntrustedProgramHandlerInterface() override;

    /// Answers with result(); this base emits result(false) before returning.
    virtual void showUntrustedProgramWarning(VJob *job, const QString &programName);

    /**
     * Makes the desktop entry @p fileName executable, first putting the line
     * "#!/usr/bin/env xdg-open" in front of it unless it starts with "#!".
     * On failure @p errorString says why and the file is left as it was.
     */
    bool makeServiceFileExecutable(const QString &fileName, QString &errorString);

    /// Adds execute permission for the owner of @p fileName.
    bool setExecuteBit(const QString &fileName, QString &errorString);

Q_SIGNALS:
    void result(bool confirmed);
};
} // namespace Vexa

#endif
