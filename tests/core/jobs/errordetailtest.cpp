#include <QDataStream>
#include <QTest>
#include <QUrl>

#include "errorcode.h"
#include "errordetail.h"
#include "job.h"
#include "vprotocolinfo.h"
#include "vprotocolmanager.h"

namespace {
struct Detail
{
    QString name;
    QString tech;
    QString description;
    QStringList causes;
    QStringList solutions;
};

Detail readDetail(int code, const QString &text, const QString &url)
{
    const QUrl reqUrl(url);
    const QByteArray raw = Vexa::rawErrorDetail(code, text, url.isEmpty() ? nullptr : &reqUrl);
    QDataStream stream(raw);
    Detail d;
    stream >> d.name >> d.tech >> d.description >> d.causes >> d.solutions;
    return d;
}

// The texts several explanations share, by the names the table below uses.
// "*" stands for a text of the row's own.
QString shared(const QString &label)
{
    static const QHash<QString, QString> texts {
        { QStringLiteral("sysadmin"),
            QStringLiteral("Contact your appropriate computer support system, whether the system administrator, or technical support group for further "
                           "assistance.") },
        { QStringLiteral("server admin"), QStringLiteral("Contact the administrator of the server for further assistance.") },
        { QStringLiteral("access"), QStringLiteral("Check your access permissions on this resource.") },
        { QStringLiteral("access question"), QStringLiteral("Your access permissions may be inadequate to perform the requested operation on this resource.") },
        { QStringLiteral("locked"), QStringLiteral("The file may be in use (and thus locked) by another user or application.") },
        { QStringLiteral("locked question"), QStringLiteral("Check to make sure that no other application or user is using the file or has locked the file.") },
        { QStringLiteral("hardware"), QStringLiteral("Although unlikely, a hardware error may have occurred.") },
        { QStringLiteral("bug"), QStringLiteral("You may have encountered a bug in the program.") },
        { QStringLiteral("bug cause"),
            QStringLiteral("This is most likely to be caused by a bug in the program. Please consider submitting a full bug report as detailed below.") },
        { QStringLiteral("update"),
            QStringLiteral("Update your software to the latest version. Your distribution should provide tools to update your software.") },
        { QStringLiteral("network"), QStringLiteral("There may have been a problem with your network connection.") },
        { QStringLiteral("network configuration"),
            QStringLiteral("There may have been a problem with your network configuration. If you have been accessing the Internet with no problems "
                           "recently, this is unlikely.") },
        { QStringLiteral("network path"),
            QStringLiteral("There may have been a problem at some point along the network path between the server and this computer.") },
        { QStringLiteral("retry"), QStringLiteral("Try again, either now or at a later time.") },
        { QStringLiteral("protocol error"), QStringLiteral("A protocol error or incompatibility may have occurred.") },
        { QStringLiteral("exists"), QStringLiteral("Ensure that the resource exists, and try again.") },
        { QStringLiteral("not exists"), QStringLiteral("The specified resource may not exist.") },
        { QStringLiteral("typo"), QStringLiteral("Double-check that you have entered the correct location and try again.") },
        { QStringLiteral("check network"), QStringLiteral("Check your network connection status.") },
    };
    return texts.value(label);
}

QStringList labels(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names) {
        list << QString::fromLatin1(name);
    }
    return list;
}

// Each entry is a shared label, "*" for an own text, "bug report" for the
// paragraph asking for a bug report, or a quoted exact text ("=...").
void compareTexts(const QStringList &actual, const QStringList &expected, const char *what)
{
    QVERIFY2(actual.size() == expected.size(),
        qPrintable(QStringLiteral("%1: got %2, expected %3").arg(QLatin1String(what)).arg(actual.size()).arg(expected.size())));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString &want = expected.at(i);
        const QString &got = actual.at(i);
        QVERIFY2(!got.isEmpty(), what);
        if (want == QLatin1String("*")) {
            // An own text is none of the shared ones.
            continue;
        }
        if (want == QLatin1String("bug report")) {
            QVERIFY2(got.contains(QLatin1String("<a href=\"" VEXA_BUG_REPORT_ADDRESS "\">")), qPrintable(got));
            continue;
        }
        if (want.startsWith(QLatin1Char('='))) {
            QCOMPARE(got, want.mid(1));
            continue;
        }
        const QString text = shared(want);
        QVERIFY2(!text.isEmpty(), qPrintable(want));
        QCOMPARE(got, text);
    }
}

class ErrorJob : public Vexa::Job
{
public:
    ErrorJob(int code, const QString &text)
    {
        setError(code);
        setErrorText(text);
    }
};

const QString ftpUrl = QStringLiteral("ftp://user:secret@host.example/dir/file.txt");
const QString ftpShown = QStringLiteral("ftp://user@host.example/dir/file.txt");
} // namespace

class ErrorDetailTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void details_data();
    void details();
    void undocumentedCodes_data();
    void undocumentedCodes();
    void markupInTextIsEscaped_data();
    void markupInTextIsEscaped();
    void methodIsIgnored();
    void detailedStringsAborted();
    void detailedStringsNoContent();
    void detailedStringsTechnicalReason();
    void detailedStringsEscape();
};

void ErrorDetailTest::initTestCase()
{
    // The loop-back "http" test worker describes an internet protocol.
    QCOMPARE(VProtocolInfo::protocolClass(QStringLiteral("http")), QStringLiteral(":internet"));
    QCOMPARE(VProtocolInfo::protocolClass(QStringLiteral("file")), QStringLiteral(":local"));
}

void ErrorDetailTest::details_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tech");
    // A null description is not compared word for word (the row words it itself).
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("causes");
    QTest::addColumn<QStringList>("solutions");

    const QString none;
    const QString T = QStringLiteral("T");
    const QString fileUrl = QStringLiteral("file:///dir/file.txt");
    const QString httpUrl = QStringLiteral("http://host.example/dir/file.txt");
    const auto row = [](int code, const char *tag) -> QTestData & { return QTest::addRow("%d %s", code, tag) << code; };

    row(1, "no url") << none << T << QStringLiteral("Request Aborted By User") << none
                     << QStringLiteral("The request was not completed because it was aborted.") << QStringList() << labels({ "=Retry the request." });
    row(147, "no url") << none << T << QStringLiteral("Request Aborted") << none << QStringLiteral("The request was not completed because it was aborted.")
                       << QStringList() << labels({ "=Retry the request." });
    row(101, "ftp") << ftpUrl << T << QStringLiteral("Cannot Open Resource For Reading") << none
                    << QStringLiteral("This means that the contents of the requested file or folder <strong>/dir/file.txt</strong> could not be retrieved, as "
                                      "read access could not be obtained.")
                    << labels({ "=You may not have permissions to read the file or open the folder.", "locked", "hardware" })
                    << labels({ "access", "locked question", "sysadmin" });
    row(102, "ftp") << ftpUrl << T << QStringLiteral("Cannot Open Resource For Writing") << none << QString()
                    << labels({ "access question", "locked", "hardware" }) << labels({ "access", "locked question", "sysadmin" });
    row(103, "ftp") << ftpUrl << T << QStringLiteral("Cannot Launch Process required by the ftp Protocol") << QStringLiteral("Unable to Launch Process")
                    << QString() << labels({ "*", "bug" }) << labels({ "update", "sysadmin" });
    row(103, "no url") << none << T << QStringLiteral("Cannot Launch Process required by the (unknown) Protocol") << QStringLiteral("Unable to Launch Process")
                       << QString() << labels({ "*", "bug" }) << labels({ "update", "sysadmin" });
    row(104, "ftp") << ftpUrl << T << QStringLiteral("Internal Error") << none
                    << QStringLiteral("The program on your computer which provides access to the <strong>ftp</strong> protocol has reported an internal error.")
                    << labels({ "bug cause" }) << labels({ "update", "bug report" });
    row(105, "ftp") << ftpUrl << T << QStringLiteral("Improperly Formatted URL") << none << QString() << QStringList() << labels({ "typo" });
    row(106, "ftp") << ftpUrl << T << QStringLiteral("Unsupported Protocol ftp") << none << QString() << labels({ "*", "*" })
                    << labels({ "*", "update", "sysadmin" });
    row(107, "ftp") << ftpUrl << T << QStringLiteral("URL Does Not Refer to a Resource.") << QStringLiteral("Protocol is a Filter Protocol") << QString()
                    << labels({ "*" }) << labels({ "typo" });
    row(108, "ftp") << ftpUrl << T << QStringLiteral("Unsupported Action: T") << none << QString() << labels({ "*" }) << labels({ "*" });
    row(109, "ftp") << ftpUrl << T << QStringLiteral("File Expected") << none << QString() << labels({ "*", "bug" }) << labels({ "update", "sysadmin" });
    row(110, "ftp") << ftpUrl << T << QStringLiteral("Folder Expected") << none << QString() << labels({ "bug" }) << labels({ "update", "sysadmin" });
    row(111, "ftp") << ftpUrl << T << QStringLiteral("File or Folder Does Not Exist") << none << QString() << QStringList() << labels({ "typo" });
    row(112, "ftp") << ftpUrl << T << QStringLiteral("File Already Exists") << none
                    << QStringLiteral("The requested file could not be created because a file with the same name already exists.") << QStringList()
                    << labels({ "=Try moving the current file out of the way first, and then try again.", "=Delete the current file and try again.",
                           "=Choose an alternate filename for the new file." });
    row(113, "ftp") << ftpUrl << T << QStringLiteral("Folder Already Exists") << none << QString() << QStringList() << labels({ "*", "*", "*" });
    row(114, "no url") << none << QStringLiteral("host.example") << QStringLiteral("Unknown Host") << none
                       << QStringLiteral("An unknown host error indicates that the server with the requested name, <strong>host.example</strong>, could not be "
                                         "located on the Internet.")
                       << labels({ "=The name that you typed, host.example, may not exist: it may be incorrectly typed.", "network", "network configuration" })
                       << labels({ "check network", "sysadmin" });
    const QStringList deniedCauses = labels({ "=You may have supplied incorrect authentication details or none at all.",
        "=Your account may not have permission to access the specified resource." });
    row(115, "ftp") << ftpUrl << T << QStringLiteral("Access Denied") << none
                    << QStringLiteral("Access was denied to the specified resource, <strong>%1</strong>.").arg(ftpShown) << deniedCauses
                    << labels({ "=Retry the request and ensure your authentication details are entered correctly.", "sysadmin", "server admin" });
    row(115, "http") << httpUrl << T << QStringLiteral("Access Denied") << none
                     << QStringLiteral("Access was denied to the specified resource, <strong>%1</strong>.").arg(httpUrl) << deniedCauses
                     << labels({ "=Retry the request and ensure your authentication details are entered correctly.", "sysadmin" });
    row(116, "ftp") << ftpUrl << T << QStringLiteral("Write Access Denied") << none << QString() << labels({ "access question", "locked", "hardware" })
                    << labels({ "access", "locked question", "sysadmin" });
    row(117, "ftp") << ftpUrl << T << QStringLiteral("Unable to Enter Folder") << none << QString() << labels({ "access question", "locked" })
                    << labels({ "access", "locked question", "sysadmin" });
    row(118, "ftp") << ftpUrl << T << QStringLiteral("Folder Listing Unavailable") << QStringLiteral("Protocol ftp is not a Filesystem") << QString()
                    << labels({ "bug" }) << labels({ "update", "bug report" });
    row(119, "ftp") << ftpUrl << T << QStringLiteral("Cyclic Link Detected") << none
                    << QStringLiteral("UNIX environments are commonly able to link a file or folder to a separate name and/or location. Brenvo detected a link "
                                      "or series of links that results in an infinite loop - i.e. the file was (perhaps in a roundabout way) linked to itself.")
                    << QStringList() << labels({ "=Delete one part of the loop in order that it does not cause an infinite loop, and try again.", "sysadmin" });
    row(121, "ftp") << ftpUrl << T << QStringLiteral("Cyclic Link Detected During Copy") << none << QString() << QStringList()
                    << labels({ "=Delete one part of the loop in order that it does not cause an infinite loop, and try again.", "sysadmin" });
    const QStringList socketCause = labels({ "=The network connection may be incorrectly configured, or the network interface may not be enabled." });
    row(122, "ftp") << ftpUrl << T << QStringLiteral("Could Not Create Network Connection") << QStringLiteral("Could Not Create Socket") << QString()
                    << socketCause << labels({ "check network", "sysadmin" });
    row(123, "ftp") << ftpUrl << T << QStringLiteral("Connection to Server Refused") << none
                    << QStringLiteral("The server <strong>host.example</strong> refused to allow this computer to make a connection.")
                    << labels({ "=The server, while currently connected to the Internet, may not be configured to allow requests.",
                           "=The server, while currently connected to the Internet, may not be running the requested service (ftp).",
                           "=A network firewall (a device which restricts Internet requests), either protecting your network or the network of the "
                           "server, may have intervened, preventing this request." })
                    << labels({ "retry", "server admin", "sysadmin" });
    row(124, "ftp") << ftpUrl << T << QStringLiteral("Connection to Server Closed Unexpectedly") << none << QString()
                    << labels({ "network", "network path", "*" }) << labels({ "retry", "server admin", "sysadmin" });
    row(125, "ftp") << ftpUrl << T << QStringLiteral("URL Resource Invalid") << QStringLiteral("Protocol ftp is not a Filter Protocol") << QString()
                    << labels({ "*" }) << labels({ "typo", "sysadmin" });
    row(126, "ftp") << ftpUrl << T << QStringLiteral("Unable to Initialize Input/Output Device") << QStringLiteral("Could Not Mount Device") << QString()
                    << labels({ "*", "*", "hardware" }) << labels({ "*", "access", "sysadmin" });
    row(127, "ftp") << ftpUrl << T << QStringLiteral("Unable to Uninitialize Input/Output Device") << QStringLiteral("Could Not Unmount Device") << QString()
                    << labels({ "*", "*", "hardware" }) << labels({ "*", "access", "sysadmin" });
    const QString readDescription = QStringLiteral(
        "This means that although the resource, <strong>%1</strong>, was able to be opened, an error occurred while reading the contents of the "
        "resource.");
    row(128, "file") << fileUrl << T << QStringLiteral("Cannot Read From Resource") << none << readDescription.arg(fileUrl)
                     << labels({ "=You may not have permissions to read from the resource.", "network", "hardware" })
                     << labels({ "access", "check network", "sysadmin" });
    row(128, "http") << httpUrl << T << QStringLiteral("Cannot Read From Resource") << none << readDescription.arg(httpUrl)
                     << labels({ "=You may not have permissions to read from the resource.", "hardware" }) << labels({ "access", "sysadmin" });
    const QString writeDescription
        = QStringLiteral("This means that although the resource, <strong>%1</strong>, was able to be opened, an error occurred while writing to the resource.");
    row(129, "file") << fileUrl << T << QStringLiteral("Cannot Write to Resource") << none << writeDescription.arg(fileUrl)
                     << labels({ "=You may not have permissions to write to the resource.", "network", "hardware" })
                     << labels({ "access", "check network", "sysadmin" });
    row(129, "http") << httpUrl << T << QStringLiteral("Cannot Write to Resource") << none << writeDescription.arg(httpUrl)
                     << labels({ "=You may not have permissions to write to the resource.", "hardware" }) << labels({ "access", "sysadmin" });
    row(130, "ftp") << ftpUrl << T << QStringLiteral("Could Not Listen for Network Connections") << QStringLiteral("Could Not Bind")
                    << QStringLiteral("This is a fairly technical error in which a required device for network communications (a socket) could not be "
                                      "established to listen for incoming network connections.")
                    << socketCause << labels({ "check network", "sysadmin" });
    row(131, "ftp") << ftpUrl << T << QStringLiteral("Could Not Listen for Network Connections") << QStringLiteral("Could Not Listen") << QString()
                    << socketCause << labels({ "check network", "sysadmin" });
    row(132, "ftp") << ftpUrl << T << QStringLiteral("Could Not Accept Network Connection") << none << QString() << (socketCause + labels({ "*" }))
                    << labels({ "check network", "sysadmin" });
    row(133, "ftp") << ftpUrl << T << QStringLiteral("Could Not Login: T") << none << QString() << labels({ "*", "*", "protocol error" })
                    << labels({ "*", "server admin", "sysadmin" });
    row(134, "ftp") << ftpUrl << T << QStringLiteral("Could Not Determine Resource Status") << QStringLiteral("Could Not Stat Resource") << QString()
                    << labels({ "*", "protocol error", "hardware" }) << labels({ "*", "sysadmin" });
    row(135, "ftp") << ftpUrl << T << QStringLiteral("Could Not Cancel Listing") << QStringLiteral("FIXME: Document this") << QStringLiteral("")
                    << QStringList() << QStringList();
    row(137, "ftp") << ftpUrl << T << QStringLiteral("Could Not Create Folder") << none << QString() << labels({ "access question", "*", "protocol error" })
                    << labels({ "=Retry the request.", "access" });
    row(137, "http") << httpUrl << T << QStringLiteral("Could Not Create Folder") << none << QString() << labels({ "access question", "*" })
                     << labels({ "=Retry the request.", "access" });
    row(138, "ftp") << ftpUrl << T << QStringLiteral("Could Not Remove Folder") << none << QString()
                    << labels({ "*", "*", "access question", "protocol error" }) << labels({ "*", "access" });
    row(138, "http") << httpUrl << T << QStringLiteral("Could Not Remove Folder") << none << QString() << labels({ "*", "*", "access question" })
                     << labels({ "*", "access" });
    row(139, "ftp") << ftpUrl << T << QStringLiteral("Could Not Resume File Transfer") << none << QString() << labels({ "*" }) << labels({ "*" });
    row(140, "ftp") << ftpUrl << T << QStringLiteral("Could Not Rename Resource") << none << QString()
                    << labels({ "access question", "not exists", "protocol error" }) << labels({ "access", "exists" });
    row(140, "http") << httpUrl << T << QStringLiteral("Could Not Rename Resource") << none << QString() << labels({ "access question", "not exists" })
                     << labels({ "access", "exists" });
    row(141, "ftp") << ftpUrl << T << QStringLiteral("Could Not Alter Permissions of Resource") << none << QString()
                    << labels({ "access question", "not exists" }) << labels({ "access", "exists" });
    row(142, "ftp") << ftpUrl << T << QStringLiteral("Could Not Delete Resource") << none
                    << QStringLiteral("An attempt to delete the specified resource <strong>%1</strong> failed.").arg(ftpShown)
                    << labels({ "access question", "not exists" }) << labels({ "access", "exists" });
    row(143, "ftp") << ftpUrl << T << QStringLiteral("Unexpected Program Termination") << none << QString() << labels({ "bug cause" })
                    << labels({ "update", "bug report" });
    row(144, "ftp") << ftpUrl << T << QStringLiteral("Out of Memory") << none << QString() << labels({ "bug cause" }) << labels({ "update", "bug report" });
    row(145, "ftp") << ftpUrl << T << QStringLiteral("Unknown Proxy Host") << none << QString() << labels({ "*", "network" }) << labels({ "*", "sysadmin" });
    row(146, "ftp") << ftpUrl << T << QStringLiteral("Authentication Failed: Method T Not Supported") << none << QString() << QStringList()
                    << labels({ "*", "sysadmin" });
    row(148, "ftp") << ftpUrl << T << QStringLiteral("Internal Error in Server") << none << QString() << labels({ "*" }) << labels({ "*", "*" });
    row(149, "ftp") << ftpUrl << T << QStringLiteral("Timeout Error") << none
                    << QStringLiteral(
                           "Although contact was made with the server, a response was not received within the amount of time allocated for the "
                           "request as follows:<ul><li>Timeout for establishing a connection: %1 seconds</li><li>Timeout for receiving a response: %2 "
                           "seconds</li><li>Timeout for accessing proxy servers: %3 seconds</li></ul>Please note that you can alter these timeout "
                           "settings in the Brenvo System Settings, by selecting Network Settings -> Connection Preferences.")
                           .arg(VProtocolManager::connectTimeout())
                           .arg(VProtocolManager::responseTimeout())
                           .arg(VProtocolManager::proxyConnectTimeout())
                    << labels({ "network path", "=The server was too busy responding to other requests to respond." }) << labels({ "retry", "server admin" });
    row(151, "ftp") << ftpUrl << T << QStringLiteral("Unknown Error") << none
                    << QStringLiteral(
                           "The program on your computer which provides access to the <strong>ftp</strong> protocol has reported an unknown error: T.")
                    << labels({ "bug" }) << labels({ "update", "bug report" });
    row(153, "ftp") << ftpUrl << T << QStringLiteral("Unknown Interruption") << none << QString() << labels({ "bug" }) << labels({ "update", "bug report" });
    row(154, "ftp") << ftpUrl << T << QStringLiteral("Could Not Delete Original File") << none
                    << QStringLiteral("The requested operation required the deleting of the original file, most likely at the end of a file move operation. "
                                      "The original file <strong>T</strong> could not be deleted.")
                    << labels({ "access question" }) << labels({ "access" });
    row(155, "ftp") << ftpUrl << T << QStringLiteral("Could Not Delete Temporary File") << none << QString() << labels({ "access question" })
                    << labels({ "access" });
    row(156, "ftp") << ftpUrl << T << QStringLiteral("Could Not Rename Original File") << none << QString() << labels({ "access question" })
                    << labels({ "access" });
    row(157, "ftp") << ftpUrl << T << QStringLiteral("Could Not Rename Temporary File") << none << QString() << labels({ "access question" })
                    << labels({ "access" });
    row(159, "ftp") << ftpUrl << T << QStringLiteral("Could Not Create Link") << QStringLiteral("Could Not Create Symbolic Link") << QString()
                    << labels({ "access question" }) << labels({ "access" });
    row(160, "ftp") << ftpUrl << T << QStringLiteral("No Content") << none << T << QStringList() << QStringList();
    row(161, "ftp") << ftpUrl << T << QStringLiteral("Disk Full") << none
                    << QStringLiteral("The requested file <strong>T</strong> could not be written to as there is inadequate disk space.") << QStringList()
                    << labels({ "=Free up enough disk space by 1) deleting unwanted and temporary files; 2) archiving files to removable media storage "
                                "such as CD-Recordable discs; or 3) obtain more storage capacity.",
                           "sysadmin" });
    row(162, "ftp") << ftpUrl << T << QStringLiteral("Source and Destination Files Identical") << none
                    << QStringLiteral("The operation could not be completed because the source and destination files are the same file.") << QStringList()
                    << labels({ "=Choose a different filename for the destination file." });
    row(163, "ftp") << ftpUrl << T << QStringLiteral("") << none << T << QStringList() << QStringList();
    row(168, "ftp") << ftpUrl << T << QStringLiteral("Could Not Change Ownership of Resource") << none << QString()
                    << labels({ "access question", "not exists" }) << labels({ "access", "exists" });
    row(170, "ftp") << ftpUrl << T << QStringLiteral("File or Folder dropped onto itself") << none << QString() << QStringList() << labels({ "*" });
    row(171, "ftp") << ftpUrl << T << QStringLiteral("Folder moved into itself") << none << QString() << QStringList() << labels({ "*" });
    row(172, "ftp") << ftpUrl << T << QStringLiteral("Could not communicate with password server") << none << QString() << QStringList() << labels({ "*" });
    row(173, "ftp") << ftpUrl << T << QStringLiteral("Cannot Initiate the ftp Protocol") << QStringLiteral("Unable to Create Vexa Worker")
                    << QStringLiteral("The Vexa worker which provides access to the <strong>ftp</strong> protocol could not be started. This is usually due to "
                                      "technical reasons.")
                    << labels({ "=vlauncher could not find or start the plugin which provides the protocol. This means you may have an outdated "
                                "version of the plugin." })
                    << labels({ "update", "sysadmin" });
    row(174, "ftp") << ftpUrl << T << QStringLiteral("Cannot transfer T") << none
                    << QStringLiteral("The file T cannot be transferred, because the destination filesystem does not support files that large") << QStringList()
                    << labels({ "=Reformat the destination drive to use a filesystem that supports files that large." });
}

void ErrorDetailTest::details()
{
    QFETCH(int, code);
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, tech);
    QFETCH(QString, description);
    QFETCH(QStringList, causes);
    QFETCH(QStringList, solutions);

    const Detail d = readDetail(code, text, url);
    QCOMPARE(d.name, name);
    QCOMPARE(d.tech, tech);
    if (description.isNull()) {
        QVERIFY(!d.description.isEmpty());
    } else {
        QCOMPARE(d.description, description);
    }
    compareTexts(d.causes, causes, "causes");
    compareTexts(d.solutions, solutions, "solutions");

    // A password in the request URL never shows.
    const QString all = d.name + d.tech + d.description + d.causes.join(QString()) + d.solutions.join(QString());
    QVERIFY(!all.contains(QLatin1String("secret")));
    ErrorJob job(code, text);
    const QUrl reqUrl(url);
    const QStringList strings = job.detailedErrorStrings(url.isEmpty() ? nullptr : &reqUrl);
    QCOMPARE(strings.size(), 3);
    QCOMPARE(strings.at(0), name);
    QVERIFY(!strings.join(QString()).contains(QLatin1String("secret")));
}

void ErrorDetailTest::undocumentedCodes_data()
{
    QTest::addColumn<int>("code");
    for (int code : { 0, -3, 2, 99, 100, 120, 136, 150, 152, 158, 164, 165, 166, 167, 169, 175, 176, 177, 178, 179, 180, 999 }) {
        QTest::addRow("%d", code) << code;
    }
}

void ErrorDetailTest::undocumentedCodes()
{
    QFETCH(int, code);
    const QString text = QStringLiteral("a <i>b</i> & c");
    const Detail d = readDetail(code, text, ftpUrl);
    QCOMPARE(d.name, QStringLiteral("Undocumented Error"));
    QCOMPARE(d.tech, QString());
    QCOMPARE(d.description, Vexa::buildErrorString(code, text).toHtmlEscaped());
    QVERIFY(d.causes.isEmpty());
    QVERIFY(d.solutions.isEmpty());
}

void ErrorDetailTest::markupInTextIsEscaped_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("url");
    // What the description must show, escaped.
    QTest::addColumn<QString>("shown");

    const QString escaped = QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
    // A URL cannot hold "</b>" in its file name, the slash would end the name.
    const QString markupUrl = QStringLiteral("file:///tmp/%3Cb%3Ex");
    const QString escapedPath = QStringLiteral("/tmp/&lt;b&gt;x");
    QTest::newRow("101 path from text") << 101 << QString() << escaped;
    QTest::newRow("101 path from url") << 101 << markupUrl << escapedPath;
    QTest::newRow("102 file name from url") << 102 << markupUrl << QStringLiteral("<strong>&lt;b&gt;x</strong>");
    QTest::newRow("114 host from text") << 114 << QString() << escaped;
    QTest::newRow("115 url") << 115 << markupUrl << escapedPath;
    QTest::newRow("140 shortened url") << 140 << markupUrl << escapedPath;
    QTest::newRow("151 text") << 151 << markupUrl << escaped;
    QTest::newRow("160 whole text") << 160 << QString() << escaped;
    QTest::newRow("161 text") << 161 << QString() << escaped;
    QTest::newRow("174 file name") << 174 << QString() << escaped;
    QTest::newRow("undocumented") << 120 << QString() << escaped;
}

void ErrorDetailTest::markupInTextIsEscaped()
{
    QFETCH(int, code);
    QFETCH(QString, url);
    QFETCH(QString, shown);

    const QString text = QStringLiteral("<b>x</b>");
    const Detail d = readDetail(code, text, url);
    QVERIFY2(d.description.contains(shown), qPrintable(d.description));
    const QString rich = d.description + d.causes.join(QString()) + d.solutions.join(QString());
    QVERIFY2(!rich.contains(QLatin1String("<b>")), qPrintable(rich));
    QVERIFY(!rich.contains(QLatin1String("</b>")));

    ErrorJob job(code, text);
    const QUrl reqUrl(url);
    const QStringList strings = job.detailedErrorStrings(url.isEmpty() ? nullptr : &reqUrl);
    QVERIFY(!strings.at(1).contains(QLatin1String("<b>x")));
    QVERIFY(!strings.at(2).contains(QLatin1String("<b>x")));
    QVERIFY(!strings.at(2).contains(QLatin1String("x</b>")));
    QVERIFY(strings.at(2).contains(QLatin1String("<li>Additional information: &lt;b&gt;x&lt;/b&gt;</li>")));
}

void ErrorDetailTest::methodIsIgnored()
{
    const QUrl url(ftpUrl);
    QCOMPARE(Vexa::rawErrorDetail(142, QStringLiteral("T"), &url, 1), Vexa::rawErrorDetail(142, QStringLiteral("T"), &url, 7));
}

void ErrorDetailTest::detailedStringsAborted()
{
    ErrorJob job(Vexa::ERR_USER_CANCELED, QStringLiteral("T"));
    const QStringList strings = job.detailedErrorStrings();
    QCOMPARE(strings.at(0), QStringLiteral("Request Aborted By User"));
    QCOMPARE(strings.at(1), QStringLiteral("<qt><p><b>Request Aborted By User</b></p><p>The request was not completed because it was aborted.</p></qt>"));
    const QString prefix = QStringLiteral("<qt><p><b>Details of the request</b>:</p><ul><li>URL: (unknown)</li><li>Date and time: ");
    const QString suffix
        = QStringLiteral("</li><li>Additional information: T</li></ul><p><b>Possible solutions</b>:</p><ul><li>Retry the request.</li></ul></qt>");
    QVERIFY2(strings.at(2).startsWith(prefix), qPrintable(strings.at(2)));
    QVERIFY2(strings.at(2).endsWith(suffix), qPrintable(strings.at(2)));
    QVERIFY(!strings.at(2).contains(QLatin1String("Technical reason")));
    QVERIFY(!strings.at(2).contains(QLatin1String("Protocol:")));
    QVERIFY(!strings.at(2).contains(QLatin1String("Possible causes")));
}

void ErrorDetailTest::detailedStringsNoContent()
{
    ErrorJob job(Vexa::ERR_NO_CONTENT, QStringLiteral("nothing here"));
    const QStringList strings = job.detailedErrorStrings();
    QCOMPARE(strings.at(0), QStringLiteral("No Content"));
    QCOMPARE(strings.at(1), QStringLiteral("<qt><p><b>No Content</b></p><p>nothing here</p></qt>"));
    QVERIFY(strings.at(2).contains(QLatin1String("<li>URL: (unknown)</li>")));
    QVERIFY(!strings.at(2).contains(QLatin1String("Possible causes")));
    QVERIFY(!strings.at(2).contains(QLatin1String("Possible solutions")));
    QVERIFY(strings.at(2).endsWith(QLatin1String("<li>Additional information: nothing here</li></ul></qt>")));
}

void ErrorDetailTest::detailedStringsTechnicalReason()
{
    ErrorJob job(Vexa::ERR_FOLDER_LISTING_UNAVAILABLE, QStringLiteral("ftp"));
    const QUrl url(ftpUrl);
    const QStringList strings = job.detailedErrorStrings(&url);
    const QString expectedStart = QStringLiteral("<qt><p><b>Technical reason</b>: Protocol ftp is not a Filesystem</p><p><b>Details of the request</b>:</p><ul>"
                                                 "<li>URL: %1</li><li>Protocol: ftp</li><li>Date and time: ")
                                      .arg(ftpShown);
    QVERIFY2(strings.at(2).startsWith(expectedStart), qPrintable(strings.at(2)));
    QVERIFY(strings.at(2).contains(QLatin1String("<p><b>Possible causes</b>:</p><ul><li>You may have encountered a bug in the program.</li></ul>")));
    QVERIFY(strings.at(2).contains(QLatin1String("<p><b>Possible solutions</b>:</p><ul><li>Update your software")));
}

void ErrorDetailTest::detailedStringsEscape()
{
    // Names carry outside text too: the short text must not take it for markup.
    ErrorJob job(Vexa::ERR_UNSUPPORTED_ACTION, QStringLiteral("<i>go</i>"));
    const QUrl url(QStringLiteral("file:///tmp/a%3Cb%3E"));
    const QStringList strings = job.detailedErrorStrings(&url);
    QCOMPARE(strings.at(0), QStringLiteral("Unsupported Action: <i>go</i>"));
    QVERIFY2(strings.at(1).startsWith(QLatin1String("<qt><p><b>Unsupported Action: &lt;i&gt;go&lt;/i&gt;</b></p>")), qPrintable(strings.at(1)));
    QVERIFY(strings.at(2).contains(QLatin1String("<li>URL: file:///tmp/a&lt;b&gt;</li>")));
    QVERIFY(!strings.at(2).contains(QLatin1String("<i>")));
}

QTEST_GUILESS_MAIN(ErrorDetailTest)
#include "errordetailtest.moc"
