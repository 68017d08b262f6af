/*
    The tests of the "file" worker, driven through a real local socket on real
    files in a temporary folder: one worker per test function, run in a
    thread of the test or as a process of the worker launcher.
*/
#ifndef FILEWORKERTESTS_H
#define FILEWORKERTESTS_H

#include "commands_p.h"
#include "connection_p.h"
#include "connectionserver_p.h"
#include "errorcode.h"
#include "testfolder.h"
#include "udsentry.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <functional>
#include <memory>

#include <sys/types.h>

// Everything one command produced, in the order the worker sent it.
struct Reply
{
    QList<int> messages;
    int error = 0;
    QString errorText;
    bool finished = false;
    QString mimeType;
    qint64 totalSize = -1;
    QByteArray data;
    QList<QByteArray> blocks;
    Vexa::UDSEntry statEntry;
    QList<Vexa::UDSEntry> entries;
    QMap<QString, QString> metaData;
    qint64 resumeOffset = -1;
    bool canResume = false;
    qint64 written = -1;
    qint64 position = -1;
    qint64 truncated = -1;

    const Vexa::UDSEntry *entry(const QString &name) const
    {
        for (const Vexa::UDSEntry &e : entries) {
            if (e.stringValue(Vexa::UDSEntry::UDS_NAME) == name) {
                return &e;
            }
        }
        return nullptr;
    }
};

class FileWorkerTest : public QObject
{
    Q_OBJECT

public:
    /**
     * Runs a worker on the given socket address in a thread; without one,
     * workers are processes of the launcher. A valid @p fsUid makes the
     * worker thread reach files as that user once it has connected.
     */
    using ThreadBody = std::function<void(const QByteArray &appSocket, uid_t fsUid)>;
    explicit FileWorkerTest(ThreadBody threadBody = ThreadBody())
        : m_threadBody(std::move(threadBody))
    {
    }

private Q_SLOTS:
    void init();
    void cleanup();

    void statItems_data();
    void statItems();
    void statDetails_data();
    void statDetails();
    void listDir();
    void listDirErrors_data();
    void listDirErrors();
    void listNamesThatAreNoText();
    void listFolderThatCannotBeEntered();
    void getLargeFile();
    void getRangeStart();
    void getErrors_data();
    void getErrors();
    void getFileThatShrinks();
    void typeOfNameThatIsNoText();
    void putNewFile();
    void putExisting_data();
    void putExisting();
    void putResume_data();
    void putResume();
    void putInterrupted_data();
    void putInterrupted();
    void putThroughLinkToFile();
    void putIntoMissingFolder();
    void writeOntoDanglingLink_data();
    void writeOntoDanglingLink();
    void copyFile();
    void copyErrors_data();
    void copyErrors();
    void copyInterrupted_data();
    void copyInterrupted();
    void copyPartialFileOntoItsName();
    void partialNameTakenByLink_data();
    void partialNameTakenByLink();
    void longNames_data();
    void longNames();
    void renameItems();
    void renameErrors_data();
    void renameErrors();
    void renameAcrossFileSystems();
    void deleteItems();
    void deleteRecursiveKeepsLinkTargets();
    void deleteErrors_data();
    void deleteErrors();
    void mkdirItems();
    void mkdirErrors_data();
    void mkdirErrors();
    void chmodChownAndTimes();
    void symlinks();
    void freeSpace();
    void mimetype();
    void randomAccess();
    void specialCommands();

private:
    Reply run(int command, const QByteArray &payload, const QMap<QString, QString> &metaData = {});
    void send(int command, const QByteArray &payload);
    void startWorker(uid_t fsUid = uid_t(-1));
    void stopWorker();
    bool waitForWorkerEnd();

    // What the application answers while a command runs.
    QList<QByteArray> m_uploadBlocks;
    bool m_acceptResume = true;
    // Called with each message before it is handled; false ends the command's run there.
    std::function<bool(int message)> m_onMessage;
    // Runs in a worker process before it starts.
    std::function<void()> m_processSetup;

    std::unique_ptr<VexaTest::TestFolder> m_dir;
    std::unique_ptr<Vexa::ConnectionServer> m_server;
    std::unique_ptr<Vexa::Connection> m_connection;
    ThreadBody m_threadBody;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QProcess> m_process;
};

#endif
