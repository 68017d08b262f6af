/*
 * Creates the library's own question handlers and passes windows to them. The create functions
 * return interface pointers, so setDefaultHandlerWindow() has to find the concrete class again
 * before it can call setWindow().
 */
#include "jobuihandlers_p.h"

#include "askuseractioninterface.h"
#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"
#include "widgetsaskuseractionhandler.h"
#include "widgetsopenorexecutefilehandler.h"
#include "widgetsopenwithhandler.h"
#include "widgetsuntrustedprogramhandler.h"

#include <QApplication>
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

namespace {
template <typename... Handlers> bool setWindowOfOneOf(QObject *handler, QWidget *window)
{
    // Success depends on the cast alone: a null window is still handed over and counts as taken.
    const auto give = [handler, window](auto *typed) {
        if (typed) {
            typed->setWindow(window);
        }
        return typed != nullptr;
    };
    // The fold tries the classes in order and stops at the first that fits, so at most one
    // setWindow() call is made. A null handler fails all the casts and yields false.
    return (give(qobject_cast<Handlers *>(handler)) || ...);
}
} // namespace

bool setDefaultHandlerWindow(QObject *handler, QWidget *window)
{
    return setWindowOfOneOf<WidgetsAskUserActionHandler, WidgetsUntrustedProgramHandler, WidgetsOpenWithHandler, WidgetsOpenOrExecuteFileHandler>(
        handler, window);
}

QWidget *questionParent(QWidget *jobWindow, QWidget *handlerWindow)
{
    if (jobWindow) {
        return jobWindow;
    }
    // The active window may be null too, in which case the dialog has no parent.
    return handlerWindow ? handlerWindow : QApplication::activeWindow();
}
} // namespace Vexa
