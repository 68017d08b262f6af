/*
 * Turns configuration text into groups, keys and values, and turns an in-memory document back into
 * text. parseLines walks the lines once, tracks the current group and its flags, and reports what
 * it finds through the callbacks of a LineHandler. parse hands the entries to a sink, while
 * Document::read builds sections, comments and option markers that Document::serialize can write
 * out again. escape and unescape must stay matched: what one writes has to survive the trimming
 * and splitting of a later read. A malformed entry line is logged and skipped, and a malformed
 * header takes its whole group with it.
 */
#include "vconfig_p.h"
#include "vconfigcore_debug_p.h"

#include <QStringTokenizer>

namespace {
// Carriage return counts as a blank, so "\r\n" files work although the text is split at "\n"
// alone.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Only ASCII blanks are trimmed, so that every character trimming could remove
// has an escape of its own and survives a round trip.
QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(s.at(end - 1))) {
        --end;
    }
    return s.mid(begin, end - begin);
}

// The -1 for anything but a hex digit keeps a bad "\x" sequence apart from the digit 0.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

// "\;" and "\," are kept as they stand: the list readers split on them.
std::optional<QString> unescape(QStringView s)
{
    QString out;
    // No escape grows when it is resolved, so the input length is always enough.
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        // Steps onto the character after the backslash. A backslash that ends the text has none,
        // which makes the whole text invalid.
        if (++i >= s.size()) {
            return std::nullopt;
        }
        switch (s.at(i).unicode()) {
        case u's':
            out.append(u' ');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'n':
            out.append(u'\n');
            break;
        case u'r':
            out.append(u'\r');
            break;
        case u'\\':
            out.append(u'\\');
            break;
        case u';':
        case u',':
            out.append(u'\\');
            out.append(s.at(i));
            break;
        // Exactly two hex digits must follow. "\x3d" gives 3 and 13, so 3 * 16 + 13 = 61, the
        // character '='; a text ending in "\x4" leaves low at -1 and is refused.
        case u'x': {
            const int high = i + 1 < s.size() ? hexValue(s.at(i + 1)) : -1;
            const int low = i + 2 < s.size() ? hexValue(s.at(i + 2)) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out.append(QChar(high * 16 + low));
            // Moves to the second digit; the loop's increment then steps past it.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The place the text will take in the file, which decides what characters would be misread there.
enum class EscapeKind
{
    Value,
    Key,
    GroupPart
};

// Two digits hold only the low byte, so this suits characters up to 0xff. escape passes it control
// characters and ASCII punctuation.
void appendHex(QString &out, char16_t c)
{
    static const char digits[] = "0123456789abcdef";
    out.append(u"\\x");
    out.append(QLatin1Char(digits[(c >> 4) & 0xf]));
    out.append(QLatin1Char(digits[c & 0xf]));
}

QString escape(QStringView s, EscapeKind kind)
{
    QString out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        const bool first = i == 0;
        const bool last = i == s.size() - 1;
        switch (c) {
        case u'\\':
            out.append(u"\\\\");
            continue;
        case u'\n':
            out.append(u"\\n");
            continue;
        case u'\t':
            out.append(u"\\t");
            continue;
        case u'\r':
            out.append(u"\\r");
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7f) {
            appendHex(out, c);
        } else if (c == u' ' && (first || last) && kind != EscapeKind::GroupPart) {
            // Reading trims both ends of keys and values, so a space there needs an escape, while
            // inner spaces stay: " a b" becomes "\sa b". Group parts are enclosed in brackets and
            // never trimmed.
            out.append(u"\\s");
        } else if (kind == EscapeKind::Key && (c == u'=' || (first && (c == u'[' || c == u'#')) || (c == u'[' && i + 1 < s.size() && s.at(i + 1) == u'$'))) {
            // A raw '=' would end the key early, a leading '[' or '#' would turn the line into a
            // header or comment, and "[$" could pass for an option marker. The key "a[$i]" is
            // therefore written as "a\x5b$i]".
            appendHex(out, c);
        } else if (kind == EscapeKind::GroupPart && (c == u'[' || c == u']' || (first && c == u'$'))) {
            // Brackets would end or split the part, and a leading '$' would make parseHeader take
            // it for options.
            appendHex(out, c);
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

struct Header
{
    QString group;
    // False when the line holds options alone, as "[$i]" does.
    bool hasName = false;
    bool immutable = false;
    // The option parts as written, brackets included, so that serialize can append them unchanged.
    QString options;
};

// "[A][B]" gives "A" sep "B"; parts starting with '$' are options ("$i").
// Anything unterminated or trailing makes the header invalid.
std::optional<Header> parseHeader(QStringView line)
{
    Header header;
    QStringList parts;
    qsizetype pos = 0;
    while (pos < line.size()) {
        if (line.at(pos) != u'[') {
            return std::nullopt;
        }
        qsizetype close = -1;
        // Looks for the closing bracket and jumps over the character after each backslash. In
        // "[a\\]" the two backslashes form a pair, so the bracket behind them still closes the
        // part.
        for (qsizetype i = pos + 1; i < line.size(); ++i) {
            if (line.at(i) == u'\\') {
                ++i;
            } else if (line.at(i) == u']') {
                close = i;
                break;
            }
        }
        if (close < 0) {
            return std::nullopt;
        }
        const QStringView raw = line.mid(pos + 1, close - pos - 1);
        if (raw.isEmpty()) {
            return std::nullopt;
        }
        // Tested before unescaping, so "\x24x" is a part named "$x" and not an option.
        if (raw.startsWith(u'$')) {
            header.immutable = header.immutable || raw.contains(u'i');
            header.options += u'[' + raw + u']';
        } else {
            const std::optional<QString> part = unescape(raw);
            if (!part) {
                return std::nullopt;
            }
            parts.append(*part);
        }
        pos = close + 1;
    }
    header.group = parts.join(VConfigGroupSeparator);
    header.hasName = !parts.isEmpty();
    return header;
}

// Splits off a trailing "[$...]" option marker of a key.
QString stripKeyOptions(const QString &key, VConfigIni::EntryOptions &options, bool &expand)
{
    if (!key.endsWith(u']')) {
        return key;
    }
    const qsizetype open = key.lastIndexOf(u"[$");
    // Covers both a missing marker (-1) and one at position 0, which would leave no key name.
    if (open <= 0) {
        return key;
    }
    // For "Name[$ie]" open is 4 and the size 9, so two characters are taken from position 6: "ie".
    const QStringView marker = QStringView(key).mid(open + 2, key.size() - open - 3);
    options.marker = key.mid(open);
    // The caller has already put the group's state in here; a marker can add immutability but not
    // lift it.
    options.immutable = options.immutable || marker.contains(u'i');
    options.deleted = marker.contains(u'd');
    expand = marker.contains(u'e');
    return key.left(open);
}

// "$VAR" and "${VAR}" become the variable's value, "$$" a single '$'.
QString expandEnvironment(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A '$' that ends the value stands for itself.
        if (c != u'$' || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        if (value.at(i + 1) == u'$') {
            out.append(u'$');
            ++i;
            continue;
        }
        // From here end marks the first character after the reference. In "$HOME/x" it stops at 5
        // and the name is "HOME"; in "${A}b" it is 4 and the name is "A".
        qsizetype end = i + 1;
        QString name;
        if (value.at(end) == u'{') {
            const qsizetype close = value.indexOf(u'}', end);
            if (close < 0) {
                out.append(c);
                continue;
            }
            name = value.mid(end + 1, close - end - 1);
            end = close + 1;
        } else {
            while (end < value.size() && (value.at(end).isLetterOrNumber() || value.at(end) == u'_')) {
                ++end;
            }
            name = value.mid(i + 1, end - i - 1);
        }
        // With no name, as in "$/" or "${}", the '$' is kept and the rest is copied as ordinary
        // text.
        if (name.isEmpty()) {
            out.append(c);
            continue;
        }
        // An unset variable adds nothing. The inserted text is not scanned again, so a '$' inside
        // it stays literal.
        out.append(qEnvironmentVariable(name.toLocal8Bit().constData()));
        i = end - 1;
    }
    return out;
}

// Everything a reader of a file may want to hear about, in file order.
struct LineHandler
{
    bool expandValues = true;
    bool keepComments = false;
    // Must be set, since parseLines calls it unchecked; the other callbacks may stay empty.
    VConfigIni::EntrySink entry;
    std::function<void(const QString &group, const Header &header, const QStringList &comments)> header;
    // Called just before the header callback for the same line.
    std::function<void()> fileImmutable;
    // Receives the comments that no later entry or header claimed.
    std::function<void(const QStringList &comments)> end;
};

void parseLines(const QByteArray &data, const QString &fileName, const LineHandler &handler)
{
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xfeff))) {
        text.remove(0, 1);
    }
    QString group;
    // Cleared by a broken header and set again by the next good one. In between, entries and
    // comments are dropped, so they can't end up in the preceding group.
    bool groupValid = true;
    bool groupImmutable = false;
    bool fileImmutable = false;
    bool seenContent = false;
    int lineNumber = 0;
    QStringList comments;
    // The lines are views into text, which must therefore not change while the loop runs.
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        ++lineNumber;
        line = trimBlanks(line);
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(u'#')) {
            if (handler.keepComments && groupValid) {
                comments.append(line.toString());
            }
            continue;
        }
        if (line.startsWith(u'[')) {
            const std::optional<Header> header = parseHeader(line);
            if (!header) {
                qCWarning(VCONFIG_CORE).nospace() << fileName << ":" << lineNumber << ": invalid group header, skipping the group";
                groupValid = false;
                seenContent = true;
                comments.clear();
                continue;
            }
            // A lone "[$i]" before anything else makes the whole file immutable.
            if (!header->hasName && header->immutable && !seenContent) {
                // Stays set to the end of the file, whereas groupImmutable is replaced at each
                // valid header. After "[$i]", a plain "[B]" clears only the latter, and its
                // entries remain immutable.
                fileImmutable = true;
                if (handler.fileImmutable) {
                    handler.fileImmutable();
                }
            }
            seenContent = true;
            group = VConfigPrivate::normalizedGroup(header->group);
            groupImmutable = header->immutable;
            groupValid = true;
            if (handler.header) {
                handler.header(group, *header, comments);
            }
            comments.clear();
            continue;
        }
        if (!groupValid) {
            continue;
        }
        // The first '=' separates key and value, so "a=b=c" gives the key "a" and the value "b=c".
        // A key's own '=' has to be written "\x3d".
        const qsizetype equals = line.indexOf(u'=');
        const QStringView rawKey = equals < 0 ? QStringView() : trimBlanks(line.left(equals));
        if (rawKey.isEmpty()) {
            qCWarning(VCONFIG_CORE).nospace() << fileName << ":" << lineNumber << ": not a key=value line, skipped";
            continue;
        }
        // Markers are read off the raw key, so that an escaped "\x5b$" stays part of the name.
        VConfigIni::EntryOptions options;
        options.groupImmutable = fileImmutable || groupImmutable;
        options.immutable = options.groupImmutable;
        bool expand = false;
        const QString keyText = rawKey.toString();
        const QString markerless = stripKeyOptions(keyText, options, expand);
        const std::optional<QString> key = unescape(markerless);
        const std::optional<QString> value = unescape(trimBlanks(line.mid(equals + 1)));
        if (!key || !value) {
            qCWarning(VCONFIG_CORE).nospace() << fileName << ":" << lineNumber << ": invalid escape sequence, line skipped";
            continue;
        }
        seenContent = true;
        if (key->isEmpty()) {
            qCWarning(VCONFIG_CORE).nospace() << fileName << ":" << lineNumber << ": not a key=value line, skipped";
            continue;
        }
        options.comments = std::move(comments);
        // A moved-from list has no guaranteed content; clearing it makes sure the next entry
        // starts without these comments.
        comments.clear();
        handler.entry(group, *key, expand && handler.expandValues ? expandEnvironment(*value) : *value, options);
    }
    if (handler.end) {
        handler.end(comments);
    }
}
} // namespace

namespace VConfigIni {
void parse(const QByteArray &data, const QString &fileName, const EntrySink &sink)
{
    LineHandler handler;
    handler.entry = sink;
    parseLines(data, fileName, handler);
}

Document Document::read(const QByteArray &data, const QString &fileName)
{
    Document document;
    LineHandler handler;
    // Values keep their "$VAR" text, so that writing the document back does not freeze the current
    // environment into the file.
    handler.expandValues = false;
    handler.keepComments = true;
    handler.entry = [&document](const QString &group, const QString &key, const QString &value, const EntryOptions &options) {
        Section &section = document.section(group);
        // Goes before the marker is stored, because set clears it. For a repeated key the last
        // value and marker win, the entry keeps its first position, and the comments add up.
        section.set(key, value);
        Section::Entry &entry = section.entries[section.index.value(key)];
        entry.marker = options.marker;
        entry.comments += options.comments;
    };
    handler.header = [&document](const QString &group, const Header &header, const QStringList &comments) {
        Section &section = document.section(group);
        section.comments += comments;
        // The unnamed group gets no header when written; a leading "[$i]" is remembered through
        // fileImmutable instead.
        if (!group.isEmpty()) {
            section.headerOptions = header.options;
        }
    };
    handler.fileImmutable = [&document] { document.fileImmutable = true; };
    handler.end = [&document](const QStringList &comments) { document.trailingComments = comments; };
    parseLines(data, fileName, handler);
    return document;
}

QString escapeKey(const QString &key)
{
    return escape(key, EscapeKind::Key);
}

QString escapeValue(const QString &value)
{
    return escape(value, EscapeKind::Value);
}

QString groupHeader(const QString &group)
{
    QString out;
    // The name must not be empty: that would give "[]", which parseHeader rejects. serialize
    // handles the unnamed group without calling this.
    for (QStringView part : QStringTokenizer(group, VConfigGroupSeparator)) {
        out += u'[' + escape(part, EscapeKind::GroupPart) + u']';
    }
    return out;
}

// Creates the section on first use. The reference points into the list, so use it before another
// section is added or removed.
Document::Section &Document::section(const QString &group)
{
    const auto it = sectionIndex.constFind(group);
    if (it != sectionIndex.constEnd()) {
        return sections[*it];
    }
    sectionIndex.insert(group, sections.size());
    sections.append(Section { group, QString(), QStringList(), {}, {} });
    return sections.last();
}

void Document::Section::set(const QString &key, const QString &value)
{
    const auto it = index.constFind(key);
    if (it != index.constEnd()) {
        entries[*it].value = value;
        // The old marker belonged to the old value. Keeping an "[$e]", for example, would have a
        // literal '$' in the new value expanded on the next read.
        entries[*it].marker.clear();
        return;
    }
    index.insert(key, entries.size());
    entries.append(Entry { key, value, QString(), QStringList() });
}

void Document::Section::remove(const QString &key)
{
    const auto it = index.constFind(key);
    if (it == index.constEnd()) {
        return;
    }
    entries.removeAt(*it);
    // Entries behind the removed one have moved up by one, so their stored positions no longer
    // hold and the index is rebuilt.
    index.clear();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        index.insert(entries.at(i).key, i);
    }
}

void Document::removeGroups(const std::function<bool(const QString &)> &predicate)
{
    sections.removeIf([&predicate](const Section &section) { return predicate(section.group); });
    // Positions shift here too; section would otherwise return the wrong group or reach past the
    // end.
    sectionIndex.clear();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        sectionIndex.insert(sections.at(i).group, i);
    }
}

QByteArray Document::serialize() const
{
    QString out;
    const auto writeComments = [&out](const QStringList &comments) {
        for (const QString &comment : comments) {
            out += comment + u'\n';
        }
    };
    const auto writeEntries = [&](const Section &s) {
        for (const Section::Entry &entry : s.entries) {
            writeComments(entry.comments);
            // The marker goes in unescaped, behind the escaped key, since escaping its "[$" would
            // make it part of the name.
            out += escapeKey(entry.key) + entry.marker + u'=' + escapeValue(entry.value) + u'\n';
        }
    };
    if (fileImmutable) {
        out += QStringLiteral("[$i]\n");
    }
    // The unnamed group has no header, so it must come first.
    for (const Section &s : sections) {
        if (s.group.isEmpty()) {
            writeComments(s.comments);
            writeEntries(s);
        }
    }
    for (const Section &s : sections) {
        // A named group without entries is left out altogether, along with its comments and header
        // options.
        if (s.group.isEmpty() || s.entries.isEmpty()) {
            continue;
        }
        if (!out.isEmpty()) {
            out += u'\n';
        }
        writeComments(s.comments);
        out += groupHeader(s.group) + s.headerOptions + u'\n';
        writeEntries(s);
    }
    writeComments(trailingComments);
    return out.toUtf8();
}
} // namespace VConfigIni
