/*
 * Defines the logging categories with their default levels; the two wrapper functions return the
 * same category objects the library logs to, so filter rules reach both.
 */
#include "vexacoredebug_p.h"

Q_LOGGING_CATEGORY(VEXA_CORE, "vx.vexa.core", QtInfoMsg)
Q_LOGGING_CATEGORY(VEXA_CORE_CONNECTION, "vx.vexa.core.connection", QtWarningMsg)
Q_LOGGING_CATEGORY(VEXA_CORE_COPYJOB, "vx.vexa.core.copyjob", QtWarningMsg)
Q_LOGGING_CATEGORY(VEXA_CORE_DIRLISTER, "vx.vexa.core.dirlister", QtWarningMsg)
Q_LOGGING_CATEGORY(VEXA_CORE_SAMBASHARE, "vx.vexa.core.sambashare", QtWarningMsg)

const QLoggingCategory &coreLogCategory()
{
    return VEXA_CORE();
}

const QLoggingCategory &connectionLogCategory()
{
    return VEXA_CORE_CONNECTION();
}
