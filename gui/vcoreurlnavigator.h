/*
    The back/forward/up history of visited locations.
*/
#ifndef VCOREURLNAVIGATOR_H
#define VCOREURLNAVIGATOR_H

#include "vexagui_export.h"

#include <QObject>
#include <QUrl>
#include <QVariant>

#include <memory>

class VCoreUrlNavigatorPrivate;

/**
 * Keeps the visited URLs (newest first, at most 100), the current position
 * and one caller-defined state per entry. Moving up to an ancestor asks for
 * the selection of the child on the way back down; a URL of an archive
 * protocol that lies in no archive falls back to the "file" scheme.
 */
class VEXAGUI_EXPORT VCoreUrlNavigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl currentLocationUrl READ currentLocationUrl WRITE setCurrentLocationUrl NOTIFY currentLocationUrlChanged)
    Q_PROPERTY(int historySize READ historySize NOTIFY historySizeChanged)
    Q_PROPERTY(int historyIndex READ historyIndex NOTIFY historyIndexChanged)

public:
    explicit VCoreUrlNavigator(const QUrl &url = QUrl(), QObject *parent = nullptr);
    ~VCoreUrlNavigator() override;

    QUrl currentLocationUrl() const;
    void setCurrentLocationUrl(const QUrl &url);

    /// A negative index means the current entry, one past the end the oldest.
    Q_INVOKABLE QUrl locationUrl(int historyIndex = -1) const;
    Q_INVOKABLE void saveLocationState(const QVariant &state);
    Q_INVOKABLE QVariant locationState(int historyIndex = -1) const;

    Q_INVOKABLE bool goBack();
    Q_INVOKABLE bool goForward();
    Q_INVOKABLE bool goUp();

    int historySize() const;
    int historyIndex() const;

Q_SIGNALS:
    void currentLocationUrlChanged();
    void currentUrlAboutToChange(const QUrl &newUrl);
    void historySizeChanged();
    void urlSelectionRequested(const QUrl &url);
    void historyIndexChanged();
    void historyChanged();

private:
    std::unique_ptr<VCoreUrlNavigatorPrivate> const d;
};

#endif
