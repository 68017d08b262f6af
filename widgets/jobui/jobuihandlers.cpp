#include "jobuihandlers_p.h"

#include "askuseractioninterface.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"
#include "widgetsaskuseractionhandler.h"

#include <QWidget>

namespace Vexa {
// Until their widget handlers exist, these bases decline every prompt.
UntrustedProgramHandlerInterface *createDefaultUntrustedProgramHandler(QObject *parent)
{
    return new UntrustedProgramHandlerInterface(parent);
}

OpenWithHandlerInterface *createDefaultOpenWithHandler(QObject *parent)
{
    return new OpenWithHandlerInterface(parent);
}

OpenOrExecuteFileInterface *createDefaultOpenOrExecuteFileHandler(QObject *parent)
{
    return new OpenOrExecuteFileInterface(parent);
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
    return false;
}
} // namespace Vexa
