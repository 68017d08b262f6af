#ifndef DESKTOPEXECPARSER_P_H
#define DESKTOPEXECPARSER_P_H

#include "vmacroexpander.h"

#include <QList>
#include <QString>
#include <QUrl>

class VService;

namespace Vexa {
class DesktopExecParserPrivate
{
public:
    DesktopExecParserPrivate(const VService &service, const QList<QUrl> &urls)
        : service(service)
        , urls(urls)
    {
    }

    // Each step that can fail sets errorMessage and returns false.
    void reportMissingExec();
    bool resolveProgram(const QString &exec, QString *program);
    QStringList tempFilesLauncher(const QString &exec) const;
    bool appendTerminal(QStringList &result);
    bool appendUserSwitch(QStringList &result, const QString &command);

    const VService &service;
    QList<QUrl> urls;
    bool tempFiles = false;
    QString suggestedFileName;
    QString errorMessage;
};

// First pass: the field codes that come from the service. Whatever it
// inserts has every '%' doubled, so that the second pass leaves it alone
// but for turning "%%" back into "%".
class VRunMX1 : public VMacroExpanderBase
{
public:
    explicit VRunMX1(const VService &service)
        : service(service)
    {
    }

    bool hasUrls = false; // %u or %U seen
    bool hasSpec = false; // any URL field code seen
    const VService &service;

protected:
    int expandEscapedMacro(const QString &str, int pos, QStringList &ret) override;
};

// Second pass: the field codes that come from the URLs.
class VRunMX2 : public VMacroExpanderBase
{
public:
    explicit VRunMX2(const QList<QUrl> &urls)
        : urls(urls)
    {
    }

    const QList<QUrl> &urls;

protected:
    int expandEscapedMacro(const QString &str, int pos, QStringList &ret) override;

private:
    // The line as it was before any URL went in: logs must not show passwords.
    QString unexpanded;

    void subst(QChar option, const QUrl &url, QStringList &ret) const;
};
} // namespace Vexa

#endif
