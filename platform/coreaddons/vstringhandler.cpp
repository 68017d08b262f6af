/*
 * Shortens texts to a limit counted in UTF-16 units and marks break points in long words. The
 * functions keep no state, work independently of each other and return new strings. Both squeezers
 * first deal with texts that fit and with limits too small for any text beside the dots, so their
 * index arithmetic runs only when maxlen is above 3.
 */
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

    // An odd remainder is dropped: maxlen 10 gives (10 - 3) / 2 = 3, so 3 + 3 + 3 = 9 units come
    // back.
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

QString VStringHandler::rsqueeze(const QString &str, int maxlen)
{
    if (str.size() <= maxlen) {
        return str;
    }
    if (maxlen <= 0) {
        return QString();
    }
    const QLatin1String ellipsis("...");
    if (maxlen <= ellipsis.size()) {
        return QString(maxlen, QLatin1Char('.'));
    }
    qsizetype head = maxlen - ellipsis.size();
    // The limit is at least 4 here, so head is at least 1 and the index is valid.
    if (str.at(head - 1).isHighSurrogate()) {
        --head;
    }
    return str.left(head) + ellipsis;
}

QString VStringHandler::preProcessWrap(const QString &text)
{
    static const QString breakAfter = QStringLiteral("/\\._-:,;=&?+@");
    const QChar zeroWidthSpace(0x200B);
    QString result;
    result.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        result += c;
        // Skipping an existing zero-width space means a second pass over the result adds nothing.
        if (i + 1 < text.size() && breakAfter.contains(c) && !text.at(i + 1).isSpace() && text.at(i + 1) != zeroWidthSpace) {
            result += zeroWidthSpace;
        }
    }
    return result;
}
