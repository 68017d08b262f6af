#include "jobuihandlers_p.h"

#include "askuseractioninterface.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"
#include "widgetsaskuseractionhandler.h"
#include "widgetsopenorexecutefilehandler.h"
#include "widgetsopenwithhandler.h"
#include "widgetsuntrustedprogramhandler.h"

#include <QWidget>

namespace Vexa {
UntrustedProgramHandlerInterface *createDefaultUntrustedProgramHandler(QObject *parent)
{
    return new WidgetsUntrustedProgramHandler(parent);
}

OpenWithHandlerInterface *createDefaultOpenWithHandler(QObject *parent)
{
    return new WidgetsOpenWithHandler(parent);
}

OpenOrExecuteFileInterface *createDefaultOpenOrExecuteFileHandler(QObject *parent)
{
    return new WidgetsOpenOrExecuteFileHandler(parent);
}

AskUserActionInterface *createDefaultAskUserActionHandler(QObject *parent)
{
    return new WidgetsAskUserActionHandler(parent);
}

bool setDefaultHandlerWindow(QObject *handler, QWidget *window)
{
    if (auto *askUser = qobject_cast<WidgetsAskUserActionHandler *>(handler)) {
        askUser->setWindow(window);
        return true;
    }
    if (auto *untrusted = qobject_cast<WidgetsUntrustedProgramHandler *>(handler)) {
        untrusted->setWindow(window);
        return true;
    }
    if (auto *openWith = qobject_cast<WidgetsOpenWithHandler *>(handler)) {
        openWith->setWindow(window);
        return true;
    }
    if (auto *openOrExecute = qobject_cast<WidgetsOpenOrExecuteFileHandler *>(handler)) {
        openOrExecute->setWindow(window);
        return true;
    }
    return false;
}
} // namespace Vexa
