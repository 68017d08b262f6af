/*
    Records what QDesktopServices::openUrl was asked to open, in place of a
    browser or file manager: install it with
    QDesktopServices::setUrlHandler(scheme, &recorder, "open").
    A test that uses it lists this header among its sources, for moc.
*/
#ifndef VEXATEST_URLRECORDER_H
#define VEXATEST_URLRECORDER_H

#include <QList>
#include <QObject>
#include <QUrl>

namespace VexaTest {
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url)
    {
        opened.append(url);
    }
};
} // namespace VexaTest

#endif
