/*
 * Checks the texts that buildErrorString makes from an error code and a detail text, and the
 * mapping of Unix mode bits to Qt permissions. Most tests are tables: a slot ending in _data adds
 * rows, and Qt Test then runs the slot of the same name once per row, which fetches the columns by
 * name. The message tests cover known codes, empty details, long paths, unknown codes and details
 * that look like markup or placeholders.
 */
#include <QTest>

#include "errorcode.h"

// A data slot is tied to its test only by the name with _data added, so both must be renamed
// together. The object holds no state, and each row stands on its own.
class ErrorCodeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messages_data();
    void messages();
    void emptyTexts_data();
    void emptyTexts();
    void squeezedPaths_data();
    void squeezedPaths();
    void squeezeKeepsCharactersWhole();
    void unknownCodes_data();
    void unknownCodes();
    void textIsNotReinterpreted();
    void convertPermissions_data();
    void convertPermissions();
};

// Pins the exact wording for each known code. The short detail T shows where the text lands and is
// far too short to be squeezed. The number in a row name is only a label and is not compared with
// the enumerator, so it has to be kept right by hand. Numbers skipped here turn up again in
// unknownCodes_data.
void ErrorCodeTest::messages_data()
{
    // Values are streamed into a row in the order of these columns. The int casts below give each
    // code exactly the column's type, which Qt Test checks.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 ERR_USER_CANCELED") << int(Vexa::ERR_USER_CANCELED) << QStringLiteral("User canceled action\nT");
    // For this code the detail is the whole message, with nothing added. The same holds for 108,
    // 133, 160 and 163 below.
    QTest::newRow("100 ERR_USER_DEFINED") << int(Vexa::ERR_USER_DEFINED) << QStringLiteral("T");
    QTest::newRow("101 ERR_CANNOT_OPEN_FOR_READING") << int(Vexa::ERR_CANNOT_OPEN_FOR_READING) << QStringLiteral("Could not read T.");
    QTest::newRow("102 ERR_CANNOT_OPEN_FOR_WRITING") << int(Vexa::ERR_CANNOT_OPEN_FOR_WRITING) << QStringLiteral("Could not write to T.");
    QTest::newRow("103 ERR_CANNOT_LAUNCH_PROCESS") << int(Vexa::ERR_CANNOT_LAUNCH_PROCESS) << QStringLiteral("Could not start process T.");
    // The address is joined in from the macro at compile time, so this row follows along when the
    // macro changes. The detail comes last, on a line of its own.
    QTest::newRow("104 ERR_INTERNAL") << int(Vexa::ERR_INTERNAL)
                                      << QStringLiteral("Internal Error\nPlease send a full bug report at " VEXA_BUG_REPORT_ADDRESS "\nT");
    QTest::newRow("105 ERR_MALFORMED_URL") << int(Vexa::ERR_MALFORMED_URL) << QStringLiteral("Malformed URL T.");
    QTest::newRow("106 ERR_UNSUPPORTED_PROTOCOL") << int(Vexa::ERR_UNSUPPORTED_PROTOCOL) << QStringLiteral("The protocol T is not supported.");
    QTest::newRow("107 ERR_ONLY_FILTER_PROTOCOL") << int(Vexa::ERR_ONLY_FILTER_PROTOCOL) << QStringLiteral("The protocol T is only a filter protocol.");
    QTest::newRow("108 ERR_UNSUPPORTED_ACTION") << int(Vexa::ERR_UNSUPPORTED_ACTION) << QStringLiteral("T");
    QTest::newRow("109 ERR_FILE_EXPECTED") << int(Vexa::ERR_FILE_EXPECTED) << QStringLiteral("T is a folder, but a file was expected.");
    QTest::newRow("110 ERR_FOLDER_EXPECTED") << int(Vexa::ERR_FOLDER_EXPECTED) << QStringLiteral("T is a file, but a folder was expected.");
    QTest::newRow("111 ERR_DOES_NOT_EXIST") << int(Vexa::ERR_DOES_NOT_EXIST) << QStringLiteral("The file or folder T does not exist.");
    QTest::newRow("112 ERR_FILE_ALREADY_EXISTS") << int(Vexa::ERR_FILE_ALREADY_EXISTS) << QStringLiteral("A file named T already exists.");
    QTest::newRow("113 ERR_FOLDER_ALREADY_EXISTS") << int(Vexa::ERR_FOLDER_ALREADY_EXISTS) << QStringLiteral("A folder named T already exists.");
    QTest::newRow("114 ERR_UNKNOWN_HOST") << int(Vexa::ERR_UNKNOWN_HOST) << QStringLiteral("Unknown host T");
    QTest::newRow("115 ERR_ACCESS_DENIED") << int(Vexa::ERR_ACCESS_DENIED) << QStringLiteral("Access denied to T.");
    QTest::newRow("116 ERR_WRITE_ACCESS_DENIED") << int(Vexa::ERR_WRITE_ACCESS_DENIED) << QStringLiteral("Access denied.\nCould not write to T.");
    QTest::newRow("117 ERR_CANNOT_ENTER_FOLDER") << int(Vexa::ERR_CANNOT_ENTER_FOLDER) << QStringLiteral("Could not enter folder T.");
    // Here the detail is read as a protocol name and not as a path, as in rows 106, 107, 125 and
    // 143. A caller that passes a URL gets a sentence that makes no sense.
    QTest::newRow("118 ERR_FOLDER_LISTING_UNAVAILABLE")
        << int(Vexa::ERR_FOLDER_LISTING_UNAVAILABLE) << QStringLiteral("The protocol T does not implement a folder service.");
    QTest::newRow("119 ERR_CYCLIC_LINK") << int(Vexa::ERR_CYCLIC_LINK) << QStringLiteral("Found a cyclic link in T.");
    QTest::newRow("121 ERR_CYCLIC_LINK_DURING_COPY") << int(Vexa::ERR_CYCLIC_LINK_DURING_COPY) << QStringLiteral("Found a cyclic link while copying T.");
    QTest::newRow("122 ERR_CANNOT_CREATE_SOCKET") << int(Vexa::ERR_CANNOT_CREATE_SOCKET) << QStringLiteral("Could not create socket for accessing T.");
    QTest::newRow("123 ERR_CANNOT_CONNECT") << int(Vexa::ERR_CANNOT_CONNECT) << QStringLiteral("Could not connect to host T.");
    QTest::newRow("124 ERR_CONNECTION_BROKEN") << int(Vexa::ERR_CONNECTION_BROKEN) << QStringLiteral("Connection to host T is broken.");
    QTest::newRow("125 ERR_NOT_FILTER_PROTOCOL") << int(Vexa::ERR_NOT_FILTER_PROTOCOL) << QStringLiteral("The protocol T is not a filter protocol.");
    // The detail is the error that was reported, not the device, so it goes on a separate line
    // after a fixed introduction. The unmount row works the same way.
    QTest::newRow("126 ERR_CANNOT_MOUNT") << int(Vexa::ERR_CANNOT_MOUNT) << QStringLiteral("Could not mount device.\nThe reported error was:\nT");
    QTest::newRow("127 ERR_CANNOT_UNMOUNT") << int(Vexa::ERR_CANNOT_UNMOUNT) << QStringLiteral("Could not unmount device.\nThe reported error was:\nT");
    QTest::newRow("128 ERR_CANNOT_READ") << int(Vexa::ERR_CANNOT_READ) << QStringLiteral("Could not read file T.");
    QTest::newRow("129 ERR_CANNOT_WRITE") << int(Vexa::ERR_CANNOT_WRITE) << QStringLiteral("Could not write to file T.");
    QTest::newRow("130 ERR_CANNOT_BIND") << int(Vexa::ERR_CANNOT_BIND) << QStringLiteral("Could not bind T.");
    QTest::newRow("131 ERR_CANNOT_LISTEN") << int(Vexa::ERR_CANNOT_LISTEN) << QStringLiteral("Could not listen T.");
    QTest::newRow("132 ERR_CANNOT_ACCEPT") << int(Vexa::ERR_CANNOT_ACCEPT) << QStringLiteral("Could not accept T.");
    QTest::newRow("133 ERR_CANNOT_LOGIN") << int(Vexa::ERR_CANNOT_LOGIN) << QStringLiteral("T");
    QTest::newRow("134 ERR_CANNOT_STAT") << int(Vexa::ERR_CANNOT_STAT) << QStringLiteral("Could not access T.");
    QTest::newRow("135 ERR_CANNOT_CANCEL_LISTING") << int(Vexa::ERR_CANNOT_CANCEL_LISTING) << QStringLiteral("Could not terminate listing T.");
    QTest::newRow("137 ERR_CANNOT_CREATE_FOLDER") << int(Vexa::ERR_CANNOT_CREATE_FOLDER) << QStringLiteral("Could not make folder T.");
    QTest::newRow("138 ERR_CANNOT_REMOVE_FOLDER") << int(Vexa::ERR_CANNOT_REMOVE_FOLDER) << QStringLiteral("Could not remove folder T.");
    QTest::newRow("139 ERR_CANNOT_RESUME") << int(Vexa::ERR_CANNOT_RESUME) << QStringLiteral("Could not resume file T.");
    QTest::newRow("140 ERR_CANNOT_RENAME") << int(Vexa::ERR_CANNOT_RENAME) << QStringLiteral("Could not rename file T.");
    QTest::newRow("141 ERR_CANNOT_ALTER_PERMISSIONS") << int(Vexa::ERR_CANNOT_ALTER_PERMISSIONS) << QStringLiteral("Could not change permissions for T.");
    QTest::newRow("142 ERR_CANNOT_DELETE") << int(Vexa::ERR_CANNOT_DELETE) << QStringLiteral("Could not delete file T.");
    QTest::newRow("143 ERR_WORKER_DIED") << int(Vexa::ERR_WORKER_DIED) << QStringLiteral("The process for the T protocol died unexpectedly.");
    QTest::newRow("144 ERR_OUT_OF_MEMORY") << int(Vexa::ERR_OUT_OF_MEMORY) << QStringLiteral("Error. Out of memory.\nT");
    QTest::newRow("145 ERR_UNKNOWN_PROXY_HOST") << int(Vexa::ERR_UNKNOWN_PROXY_HOST) << QStringLiteral("Unknown proxy host\nT");
    QTest::newRow("146 ERR_AUTH_METHOD_NOT_SUPPORTED")
        << int(Vexa::ERR_AUTH_METHOD_NOT_SUPPORTED) << QStringLiteral("Authorization failed, T authentication not supported");
    // Shares its wording with code 1, so the two cannot be told apart by their message, only by
    // their code.
    QTest::newRow("147 ERR_ABORTED") << int(Vexa::ERR_ABORTED) << QStringLiteral("User canceled action\nT");
    QTest::newRow("148 ERR_INTERNAL_SERVER") << int(Vexa::ERR_INTERNAL_SERVER) << QStringLiteral("Internal error in server\nT");
    QTest::newRow("149 ERR_SERVER_TIMEOUT") << int(Vexa::ERR_SERVER_TIMEOUT) << QStringLiteral("Timeout on server\nT");
    QTest::newRow("151 ERR_UNKNOWN") << int(Vexa::ERR_UNKNOWN) << QStringLiteral("Unknown error\nT");
    QTest::newRow("153 ERR_UNKNOWN_INTERRUPT") << int(Vexa::ERR_UNKNOWN_INTERRUPT) << QStringLiteral("Unknown interrupt\nT");
    QTest::newRow("154 ERR_CANNOT_DELETE_ORIGINAL") << int(Vexa::ERR_CANNOT_DELETE_ORIGINAL)
                                                    << QStringLiteral("Could not delete original file T.\nPlease check permissions.");
    QTest::newRow("155 ERR_CANNOT_DELETE_PARTIAL") << int(Vexa::ERR_CANNOT_DELETE_PARTIAL)
                                                   << QStringLiteral("Could not delete partial file T.\nPlease check permissions.");
    QTest::newRow("156 ERR_CANNOT_RENAME_ORIGINAL") << int(Vexa::ERR_CANNOT_RENAME_ORIGINAL)
                                                    << QStringLiteral("Could not rename original file T.\nPlease check permissions.");
    QTest::newRow("157 ERR_CANNOT_RENAME_PARTIAL") << int(Vexa::ERR_CANNOT_RENAME_PARTIAL)
                                                   << QStringLiteral("Could not rename partial file T.\nPlease check permissions.");
    QTest::newRow("159 ERR_CANNOT_CREATE_SYMLINK") << int(Vexa::ERR_CANNOT_CREATE_SYMLINK)
                                                   << QStringLiteral("Could not create symlink T.\nPlease check permissions.");
    QTest::newRow("160 ERR_NO_CONTENT") << int(Vexa::ERR_NO_CONTENT) << QStringLiteral("T");
    QTest::newRow("161 ERR_DISK_FULL") << int(Vexa::ERR_DISK_FULL) << QStringLiteral("There is not enough space on the disk to write T.");
    QTest::newRow("162 ERR_IDENTICAL_FILES") << int(Vexa::ERR_IDENTICAL_FILES) << QStringLiteral("The source and destination are the same file.\nT");
    QTest::newRow("163 ERR_WORKER_DEFINED") << int(Vexa::ERR_WORKER_DEFINED) << QStringLiteral("T");
    QTest::newRow("164 ERR_UPGRADE_REQUIRED") << int(Vexa::ERR_UPGRADE_REQUIRED) << QStringLiteral("T is required by the server, but is not available.");
    // A fixed sentence that ignores the detail: T is passed in, but must not show up. Rows 169,
    // 170, 171, 172 and 179 do the same.
    QTest::newRow("165 ERR_POST_DENIED") << int(Vexa::ERR_POST_DENIED) << QStringLiteral("Access to restricted port in POST denied.");
    QTest::newRow("168 ERR_CANNOT_CHANGE_OWNERSHIP") << int(Vexa::ERR_CANNOT_CHANGE_OWNERSHIP) << QStringLiteral("Could not change ownership for T.");
    QTest::newRow("169 ERR_POST_NO_SIZE") << int(Vexa::ERR_POST_NO_SIZE)
                                          << QStringLiteral("The required content size information was not provided for a POST operation.");
    QTest::newRow("170 ERR_DROP_ON_ITSELF") << int(Vexa::ERR_DROP_ON_ITSELF) << QStringLiteral("A file or folder cannot be dropped onto itself");
    QTest::newRow("171 ERR_CANNOT_MOVE_INTO_ITSELF") << int(Vexa::ERR_CANNOT_MOVE_INTO_ITSELF) << QStringLiteral("A folder cannot be moved into itself");
    QTest::newRow("172 ERR_PASSWORD_SERVER") << int(Vexa::ERR_PASSWORD_SERVER) << QStringLiteral("Communication with the local password server failed");
    QTest::newRow("173 ERR_CANNOT_CREATE_WORKER") << int(Vexa::ERR_CANNOT_CREATE_WORKER) << QStringLiteral("Unable to create Vexa worker. T");
    QTest::newRow("174 ERR_FILE_TOO_LARGE_FOR_DESTINATION")
        << int(Vexa::ERR_FILE_TOO_LARGE_FOR_DESTINATION)
        << QStringLiteral("Cannot transfer T because it is too large. The destination filesystem only supports files up to 4GiB");
    // The comparison is exact, so the blank before the first line break and the quotes around the
    // detail belong to the expected text.
    QTest::newRow("176 ERR_PRIVILEGE_NOT_REQUIRED")
        << int(Vexa::ERR_PRIVILEGE_NOT_REQUIRED)
        << QStringLiteral("Privilege escalation is not necessary because \n'T' is owned by the current user.\nPlease retry after changing permissions.");
    QTest::newRow("178 ERR_SYMLINKS_NOT_SUPPORTED") << int(Vexa::ERR_SYMLINKS_NOT_SUPPORTED)
                                                    << QStringLiteral("Cannot create symlinks at T.\nThe destination filesystem doesn't support symlinks.");
    QTest::newRow("179 ERR_TRASH_FILE_TOO_LARGE") << int(Vexa::ERR_TRASH_FILE_TOO_LARGE) << QStringLiteral("File is too large to be trashed.");
}

// QFETCH declares a local variable with the name of the column, so the names here must match those
// in the data slot, and so must the types.
void ErrorCodeTest::messages()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(Vexa::buildErrorString(code, QStringLiteral("T")), expected);
}

// Shows what remains of a message when there is no detail. Some codes keep their frame, some
// switch to another sentence, and some become empty.
void ErrorCodeTest::emptyTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    // The line break stays although nothing follows it, so callers get a message that ends in an
    // empty line.
    QTest::newRow("canceled") << int(Vexa::ERR_USER_CANCELED) << QStringLiteral("User canceled action\n");
    QTest::newRow("aborted") << int(Vexa::ERR_ABORTED) << QStringLiteral("User canceled action\n");
    // An empty host means the local machine when connecting, while the next row, for a failed
    // lookup, treats the same empty text as a missing host name.
    QTest::newRow("connect to localhost") << int(Vexa::ERR_CANNOT_CONNECT) << QStringLiteral("Could not connect to host localhost.");
    QTest::newRow("no host") << int(Vexa::ERR_UNKNOWN_HOST) << QStringLiteral("No hostname specified.");
    // A null and an empty QString compare equal, so this row accepts either as the result.
    QTest::newRow("user defined") << int(Vexa::ERR_USER_DEFINED) << QString();
    QTest::newRow("worker defined") << int(Vexa::ERR_WORKER_DEFINED) << QString();
}

void ErrorCodeTest::emptyTexts()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(Vexa::buildErrorString(code, QString()), expected);
}

// Lists three codes whose long paths are shortened and one that shows the path in full. The prefix
// is the message up to the path, and each of these messages ends with a full stop right after it,
// which the test relies on to cut the path out.
void ErrorCodeTest::squeezedPaths_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("squeezed");
    QTest::newRow("102") << int(Vexa::ERR_CANNOT_OPEN_FOR_WRITING) << QStringLiteral("Could not write to ") << true;
    QTest::newRow("137") << int(Vexa::ERR_CANNOT_CREATE_FOLDER) << QStringLiteral("Could not make folder ") << true;
    QTest::newRow("140") << int(Vexa::ERR_CANNOT_RENAME) << QStringLiteral("Could not rename file ") << true;
    QTest::newRow("101") << int(Vexa::ERR_CANNOT_OPEN_FOR_READING) << QStringLiteral("Could not read ") << false;
}

void ErrorCodeTest::squeezedPaths()
{
    QFETCH(int, code);
    QFETCH(QString, prefix);
    QFETCH(bool, squeezed);

    const QString head = QStringLiteral("/home/alice/");
    const QString tail = QStringLiteral("/final-name.txt");
    // The filler brings the path to exactly 200 characters: 12 for the head, 15 for the tail and
    // 173 times m between them.
    const QString path = head + QString(200 - head.size() - tail.size(), QLatin1Char('m')) + tail;
    QCOMPARE(path.size(), 200);

    const QString message = Vexa::buildErrorString(code, path);
    QVERIFY(message.startsWith(prefix));
    QVERIFY(message.endsWith(QLatin1Char('.')));
    // Strips the prefix and the final full stop. For code 101 the prefix has 15 characters and the
    // message 216, so 216 - 15 - 1 leaves the 200 of the path.
    const QString shown = message.mid(prefix.size(), message.size() - prefix.size() - 1);
    // The row that is not squeezed ends here, so the checks below, including the one with the
    // short path, run only for the squeezed codes.
    if (!squeezed) {
        QCOMPARE(shown, path);
        return;
    }
    // The limit of 80 applies to the path alone, not to the message around it. The lower bound of
    // 70 catches shortening that throws away more than needed.
    QVERIFY(shown.size() <= 80);
    QVERIFY(shown.size() >= 70);
    QVERIFY(shown.contains(QLatin1String("...")));
    // The ends of the path survive, its middle goes.
    QVERIFY(shown.startsWith(head));
    QVERIFY(shown.endsWith(tail));

    // With 6 characters this path is well under the limit, so it must appear unchanged and without
    // dots.
    const QString shortPath = QStringLiteral("/tmp/x");
    QCOMPARE(Vexa::buildErrorString(code, shortPath), prefix + shortPath + QLatin1Char('.'));
}

void ErrorCodeTest::squeezeKeepsCharactersWhole()
{
    // Characters outside the BMP take two UTF-16 units; cutting between
    // them would leave broken text in the message.
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");
    // The path is 200 units of two-unit characters, with an extra single unit in front in the
    // second run. That shifts each pair by one, so a cut at a fixed distance from the start falls
    // inside a pair in one of the two runs.
    for (int odd = 0; odd < 2; ++odd) {
        const QString path = QString(odd, QLatin1Char('a')) + clef.repeated(100);
        const QString message = Vexa::buildErrorString(Vexa::ERR_CANNOT_RENAME, path);
        // sizeof counts the terminating null, hence the minus one: 23 characters of frame plus 80
        // of path allow 103 units at most.
        QVERIFY(message.size() <= int(sizeof("Could not rename file .")) - 1 + 80);
        // A lone half of a surrogate pair makes this check fail. The check for dots after it
        // proves that the path was cut at all; without a cut, valid text would say nothing.
        QVERIFY(QStringView(message).isValidUtf16());
        QVERIFY(message.contains(QLatin1String("...")));
    }
}

// The first nine values are the gaps in the numbering of messages_data. The rest are zero, a
// negative number, both ends of the range between 1 and 100, the number right after 179 and one
// far beyond.
void ErrorCodeTest::unknownCodes_data()
{
    QTest::addColumn<int>("code");
    for (int code : { 120, 136, 150, 152, 158, 166, 167, 175, 177, 0, -3, 2, 99, 180, 100000 }) {
        // Qt Test copies the row name, so the temporary byte array may go away at the end of the
        // statement.
        QTest::newRow(QByteArray::number(code).constData()) << code;
    }
}

void ErrorCodeTest::unknownCodes()
{
    QFETCH(int, code);
    const QString message = Vexa::buildErrorString(code, QStringLiteral("what happened"));
    // The detail contains no line break itself, so exactly three lines must come out: the number,
    // the detail and the request for a report. Even a negative code must be printed as it was
    // given.
    const QStringList lines = message.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("Unknown error code %1").arg(code));
    QCOMPARE(lines.at(1), QStringLiteral("what happened"));
    QCOMPARE(lines.at(2), QStringLiteral("Please send a full bug report at " VEXA_BUG_REPORT_ADDRESS "."));
}

void ErrorCodeTest::textIsNotReinterpreted()
{
    // Texts come from workers and file names; placeholders or markup in
    // them must come out as they went in.
    QCOMPARE(Vexa::buildErrorString(151, QStringLiteral("%1 %2 <b>x</b>")), QStringLiteral("Unknown error\n%1 %2 <b>x</b>"));
    // This message takes in both a number and the detail. If they were filled in by chained
    // QString::arg calls with the detail first, its %1 would be replaced by the next value.
    QCOMPARE(Vexa::buildErrorString(120, QStringLiteral("%1")),
        QStringLiteral("Unknown error code 120\n%1\nPlease send a full bug report at " VEXA_BUG_REPORT_ADDRESS "."));
    // The tags must not be stripped and the entity must not turn into a plain ampersand, because a
    // file may really have such a name.
    QCOMPARE(Vexa::buildErrorString(Vexa::ERR_FILE_TOO_LARGE_FOR_DESTINATION, QStringLiteral("a<filename>b</filename>&amp;.iso")),
        QStringLiteral("Cannot transfer a<filename>b</filename>&amp;.iso because it is too large. The destination filesystem only supports files up to 4GiB"));
}

// The modes are octal, with one digit each for owner, group and others. Qt uses different bit
// positions for its flags, so the expected values are spelled out by flag and not as the same
// number.
void ErrorCodeTest::convertPermissions_data()
{
    using P = QFileDevice;
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::newRow("0755") << 0755 << int(P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther);
    QTest::newRow("0640") << 0640 << int(P::ReadOwner | P::WriteOwner | P::ReadGroup);
    QTest::newRow("0002") << 02 << int(P::WriteOther);
    // The leading 7 stands for set-user-ID, set-group-ID and sticky, which have no counterpart in
    // QFileDevice. Only the 0700 part is left.
    QTest::newRow("sticky and set-id dropped") << 07700 << int(P::ReadOwner | P::WriteOwner | P::ExeOwner);
    // All bits of -1 are set, so masking alone would grant every permission. It has to be caught
    // beforehand and give none.
    QTest::newRow("none given") << -1 << 0;
    QTest::newRow("zero") << 0 << 0;
    // Masking would go wrong here as well: -0777 is -511, whose lowest nine bits are 1, which
    // would grant execute to others.
    QTest::newRow("negative") << -0777 << 0;
}

void ErrorCodeTest::convertPermissions()
{
    QFETCH(int, mode);
    QFETCH(int, expected);
    const QFileDevice::Permissions permissions = Vexa::convertPermissions(mode);
    QCOMPARE(permissions.toInt(), expected);
    // Qt keeps the User flags, meant for the current user, apart from the Owner flags. A mode says
    // nothing about who is asking, so its first digit may only set Owner flags.
    QVERIFY(!(permissions & (QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)));
}

// The functions under test return strings and flags, so a core application without a GUI is
// enough. The include after it brings in the meta-object code, needed because the test class is
// declared in a source file.
QTEST_GUILESS_MAIN(ErrorCodeTest)

#include "errorcodetest.moc"
