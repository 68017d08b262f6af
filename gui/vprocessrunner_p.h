/*
 * Keeps the state of one VProcessRunner behind its d pointer: the process object, the details of
 * the launch, and the URLs held back until the start.
 */
#ifndef VPROCESSRUNNER_P_H
#define VPROCESSRUNNER_P_H

#include "vprocess.h"
#include "vservice.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class VProcessRunnerPrivate
{
public:
    std::unique_ptr<VProcess> process;
    QString executable;
    QString desktopName;
    QString desktopFilePath;
    QString description;
    QString commandLine;
    // Stays 0 until a pid has been stored.
    qint64 pid = 0;
    VService::Ptr service;
    QString serviceEntryPath;

    // Recorded as recent documents of recentDesktopName once the process has started.
    QList<QUrl> pendingRecentUrls;
    QString recentDesktopName;
    bool failed = false;
};

#endif
