#include "vstringhandler.h"

QString VStringHandler::csqueeze(const QString &str, int maxlen)
{
    if (str.size() <= maxlen) {
        return str;
    }
    if (maxlen <= 0) {
        return QString();
    }
    const QLatin1String ellipsis("...");
    if (maxlen <= ellipsis.size()) {
        // No room for text around the ellipsis: the ellipsis alone says it all.
        return QString(maxlen, QLatin1Char('.'));
    }

    const qsizetype part = (maxlen - ellipsis.size()) / 2;
    qsizetype head = part;
    qsizetype tailStart = str.size() - part;
    if (head > 0 && str.at(head - 1).isHighSurrogate()) {
        --head;
    }
    if (tailStart < str.size() && str.at(tailStart).isLowSurrogate()) {
        ++tailStart;
    }
    return str.left(head) + ellipsis + str.mid(tailStart);
}
