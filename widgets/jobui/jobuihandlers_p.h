/*
    The question handlers a job UI delegate creates where the application
    supplied none, and the window it hands them.
*/
#ifndef VEXA_JOBUIHANDLERS_P_H
#define VEXA_JOBUIHANDLERS_P_H

class QObject;
class QWidget;

namespace Vexa {
class AskUserActionInterface;
class OpenOrExecuteFileInterface;
class OpenWithHandlerInterface;
class UntrustedProgramHandlerInterface;

UntrustedProgramHandlerInterface *createDefaultUntrustedProgramHandler(QObject *parent);
OpenWithHandlerInterface *createDefaultOpenWithHandler(QObject *parent);
OpenOrExecuteFileInterface *createDefaultOpenOrExecuteFileHandler(QObject *parent);
AskUserActionInterface *createDefaultAskUserActionHandler(QObject *parent);

/**
 * Gives @p window to @p handler when it is this library's own handler of
 * its kind; handlers of other classes keep their own idea of a window.
 * Returns whether the handler took it.
 */
bool setDefaultHandlerWindow(QObject *handler, QWidget *window);

/**
 * The parent of a question's dialog: the asking job's window, else the
 * window the handler was given while that window lives, else the active
 * window.
 */
QWidget *questionParent(QWidget *jobWindow, QWidget *handlerWindow);
} // namespace Vexa

#endif
