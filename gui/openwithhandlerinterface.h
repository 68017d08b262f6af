/*
    The question which application should open some URLs.
*/
#ifndef OPENWITHHANDLERINTERFACE_H
#define OPENWITHHANDLERINTERFACE_H

#include "vexagui_export.h"
#include "vservice.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class VJob;

namespace Vexa {
class OpenWithHandlerInterfacePrivate;

/**
 * Found by a job among the direct children of a UI delegate. Each prompt is
 * answered later by exactly one signal: serviceSelected() (start that
 * application), handled() (the handler took care of the URLs; start
 * nothing) or canceled() (the job ends with the user's cancel). This base
 * cancels every prompt.
 */
class VEXAGUI_EXPORT OpenWithHandlerInterface : public QObject
{
    Q_OBJECT

public:
    explicit OpenWithHandlerInterface(QObject *parent = nullptr);
    ~OpenWithHandlerInterface() override;

    /// @p mimeType is the MIME type of @p urls when one is known, else empty.
    virtual void promptUserForApplication(VJob *job, const QList<QUrl> &urls, const QString &mimeType);

Q_SIGNALS:
    void serviceSelected(const VService::Ptr &service);
    void canceled();
    void handled();

private:
    std::unique_ptr<OpenWithHandlerInterfacePrivate> const d;
};
} // namespace Vexa

#endif
