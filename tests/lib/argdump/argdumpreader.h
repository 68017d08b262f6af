/*
    Reading what "argdump" recorded.
*/
#ifndef ARGDUMPREADER_H
#define ARGDUMPREADER_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace VexaTest {
struct ArgDump
{
    bool valid = false;
    QString workingDirectory;
    QStringList arguments; // argv[0] first
};

inline QString argdumpPath()
{
    return QStringLiteral(ARGDUMP_PATH);
}

/// What argdump wrote to @p file; not valid while the file is not there.
inline ArgDump readArgDump(const QString &file)
{
    ArgDump dump;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return dump;
    }
    QList<QByteArray> parts = input.readAll().split('\0');
    if (parts.size() < 2) {
        return dump;
    }
    parts.removeLast(); // after the last NUL
    dump.valid = true;
    dump.workingDirectory = QString::fromLocal8Bit(parts.takeFirst());
    for (const QByteArray &part : std::as_const(parts)) {
        dump.arguments.append(QString::fromLocal8Bit(part));
    }
    return dump;
}
} // namespace VexaTest

#endif
