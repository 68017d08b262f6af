/*
 * Exercises VFileFilter as a value and as text. Filters are built from patterns or MIME names,
 * written with toFilterString(), parsed with fromFilterString() and compared with ==. The text
 * form is one filter per line, patterns separated by single blanks, then a bar and the label; text
 * made of MIME names is parsed into one filter per name instead. Because == ignores validity,
 * tests that care about it call isValid() separately. Where a warning is expected, it is announced
 * before the call that triggers it.
 */
#include <QMimeDatabase>
#include <QTest>

#include "vfilefilter.h"

class VFileFilterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void sharing();
    void equality();
    void toFilterString_data();
    void toFilterString();
    void bothKindsCannotBeWritten();
    void fromFilterString_data();
    void fromFilterString();
    void roundTrip_data();
    void roundTrip();
    void mimeTypeNames();
    void fromMimeType_data();
    void fromMimeType();
    void fromMimeTypesKeepsInvalid();
    void debugOutput();
};

// Valid and empty are separate properties: a default filter is both. Emptiness looks at the two
// pattern lists only, so a label alone leaves a filter empty, while a single entry in either list
// ends that.
void VFileFilterTest::defaults()
{
    const VFileFilter filter;
    QVERIFY(filter.isValid());
    QVERIFY(filter.isEmpty());
    QVERIFY(filter.label().isEmpty());
    QVERIFY(filter.filePatterns().isEmpty());
    QVERIFY(filter.mimePatterns().isEmpty());

    const VFileFilter labelled(QStringLiteral("Nothing"), {}, {});
    QVERIFY(labelled.isEmpty());
    QVERIFY(!VFileFilter(QString(), { QStringLiteral("*") }, {}).isEmpty());
    QVERIFY(!VFileFilter(QString(), {}, { QStringLiteral("text/plain") }).isEmpty());
}

// Assigning to the copy must not reach the filter it was copied from, so both labels are read
// after the assignment.
void VFileFilterTest::sharing()
{
    VFileFilter a(QStringLiteral("Text"), { QStringLiteral("*.txt") }, {});
    VFileFilter b = a;
    QCOMPARE(b, a);
    b = VFileFilter(QStringLiteral("Other"), {}, {});
    QCOMPARE(a.label(), QStringLiteral("Text"));
    QCOMPARE(b.label(), QStringLiteral("Other"));
}

// Each negative case changes exactly one of label, file patterns and MIME patterns, so a
// comparison that forgot one of them would fail on its own line.
void VFileFilterTest::equality()
{
    const VFileFilter a(QStringLiteral("L"), { QStringLiteral("*.a") }, {});
    QVERIFY(a == VFileFilter(QStringLiteral("L"), { QStringLiteral("*.a") }, {}));
    QVERIFY(!(a == VFileFilter(QStringLiteral("M"), { QStringLiteral("*.a") }, {})));
    QVERIFY(!(a == VFileFilter(QStringLiteral("L"), { QStringLiteral("*.b") }, {})));
    QVERIFY(!(a == VFileFilter(QStringLiteral("L"), { QStringLiteral("*.a") }, { QStringLiteral("text/plain") })));
    // Validity is not compared.
    QVERIFY(VFileFilter::fromMimeType(QString()) == VFileFilter());
}

void VFileFilterTest::toFilterString_data()
{
    QTest::addColumn<VFileFilter>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("patterns and label") << VFileFilter(QStringLiteral("Text files"), { QStringLiteral("*.txt"), QStringLiteral("*.md") }, {})
                                        << QStringLiteral("*.txt *.md|Text files");
    // The slash in the label is written as backslash and slash. A bare slash is also what MIME
    // names contain, and the reader has to tell the two forms apart.
    QTest::newRow("label with slash") << VFileFilter(QStringLiteral("C/C++ files"), { QStringLiteral("*.c"), QStringLiteral("*.cpp") }, {})
                                      << QStringLiteral("*.c *.cpp|C\\/C++ files");
    // A label that merely repeats the joined patterns is left out. Nothing is lost, because the
    // reader uses the pattern text as label when there is no bar.
    QTest::newRow("label equals patterns") << VFileFilter(QStringLiteral("*.txt *.md"), { QStringLiteral("*.txt"), QStringLiteral("*.md") }, {})
                                           << QStringLiteral("*.txt *.md");
    QTest::newRow("no label") << VFileFilter(QString(), { QStringLiteral("*.txt") }, {}) << QStringLiteral("*.txt");
    // The text form for MIME patterns has no place for a label, so "ignored" disappears. The
    // reader takes labels from the MIME database instead.
    QTest::newRow("mime patterns") << VFileFilter(QStringLiteral("ignored"), {}, { QStringLiteral("text/plain"), QStringLiteral("image/*") })
                                   << QStringLiteral("text/plain image/*");
    QTest::newRow("empty") << VFileFilter() << QString();
    // With a label but no patterns the bar is still written, so the text differs from that of a
    // wholly empty filter.
    QTest::newRow("empty with label") << VFileFilter(QStringLiteral("All"), {}, {}) << QStringLiteral("|All");
}

void VFileFilterTest::toFilterString()
{
    QFETCH(VFileFilter, filter);
    QFETCH(QString, expected);
    QCOMPARE(filter.toFilterString(), expected);
}

// One string cannot carry both kinds, so the result is a null string plus a warning. The message
// must be announced first and match exactly; Qt Test also fails the test if it never arrives.
void VFileFilterTest::bothKindsCannotBeWritten()
{
    QTest::ignoreMessage(QtWarningMsg, "VFileFilters with both mime and file patterns cannot be converted to filter strings");
    QCOMPARE(VFileFilter(QStringLiteral("L"), { QStringLiteral("*.txt") }, { QStringLiteral("text/plain") }).toFilterString(), QString());
}

void VFileFilterTest::fromFilterString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<VFileFilter>>("expected");

    // Leaves the MIME list empty, as for every filter expected in these rows.
    const auto files = [](const QString &label, const QStringList &patterns) { return VFileFilter(label, patterns, {}); };
    // Empty text gives an empty list, not a list holding one empty filter.
    QTest::newRow("empty") << QString() << QList<VFileFilter>();
    QTest::newRow("one with label") << QStringLiteral("*.txt *.md|Text files")
                                    << QList<VFileFilter> { files(QStringLiteral("Text files"), { QStringLiteral("*.txt"), QStringLiteral("*.md") }) };
    QTest::newRow("escaped slash") << QStringLiteral("*.c|C\\/C++") << QList<VFileFilter> { files(QStringLiteral("C/C++"), { QStringLiteral("*.c") }) };
    // Without a bar the whole pattern text becomes the label, which is the counterpart of leaving
    // such a label out when writing.
    QTest::newRow("without label") << QStringLiteral("*.txt *.md")
                                   << QList<VFileFilter> { files(QStringLiteral("*.txt *.md"), { QStringLiteral("*.txt"), QStringLiteral("*.md") }) };
    QTest::newRow("two lines, empty ones skipped") << QStringLiteral("\n*.png|Images\n\n*.txt|Texts\n")
                                                   << QList<VFileFilter> { files(QStringLiteral("Images"), { QStringLiteral("*.png") }),
                                                          files(QStringLiteral("Texts"), { QStringLiteral("*.txt") }) };
    // Splitting happens at each single blank and keeps empty parts: "*.a  *.b" yields "*.a", an
    // empty pattern and "*.b". Dropping empty parts would break the round trip of a filter that
    // contains one.
    QTest::newRow("two blanks") << QStringLiteral("*.a  *.b|Both")
                                << QList<VFileFilter> { files(QStringLiteral("Both"), { QStringLiteral("*.a"), QString(), QStringLiteral("*.b") }) };
    QTest::newRow("two blanks without label") << QStringLiteral(
        "*.a  *.b") << QList<VFileFilter> { files(QStringLiteral("*.a  *.b"), { QStringLiteral("*.a"), QString(), QStringLiteral("*.b") }) };
    // A slash in first position marks a path, so this line is still read as file patterns and not
    // as MIME names.
    QTest::newRow("slash at the start") << QStringLiteral("/tmp/*.txt|Temporary")
                                        << QList<VFileFilter> { files(QStringLiteral("Temporary"), { QStringLiteral("/tmp/*.txt") }) };
    // Only the first bar separates: "*.x|a|b" splits into "*.x" and "a|b".
    QTest::newRow("second bar stays in the label") << QStringLiteral("*.x|a|b")
                                                   << QList<VFileFilter> { files(QStringLiteral("a|b"), { QStringLiteral("*.x") }) };
}

void VFileFilterTest::fromFilterString()
{
    QFETCH(QString, text);
    QFETCH(QList<VFileFilter>, expected);
    const QList<VFileFilter> filters = VFileFilter::fromFilterString(text);
    QCOMPARE(filters, expected);
    // The comparison above cannot notice an invalid filter, so validity is checked for each one
    // here.
    for (const VFileFilter &filter : filters) {
        QVERIFY(filter.isValid());
        QVERIFY(filter.mimePatterns().isEmpty());
    }
}

// Only filters that survive writing and reading belong here. One with patterns but no label would
// not: "*.txt" comes back labelled "*.txt".
void VFileFilterTest::roundTrip_data()
{
    QTest::addColumn<VFileFilter>("filter");
    QTest::newRow("patterns and label") << VFileFilter(QStringLiteral("Text files"), { QStringLiteral("*.txt"), QStringLiteral("*.md") }, {});
    QTest::newRow("label with slashes") << VFileFilter(QStringLiteral("a/b/c"), { QStringLiteral("*.abc") }, {});
    QTest::newRow("label equals patterns") << VFileFilter(QStringLiteral("*.txt *.md"), { QStringLiteral("*.txt"), QStringLiteral("*.md") }, {});
    QTest::newRow("empty pattern between blanks") << VFileFilter(QStringLiteral("Gaps"), { QStringLiteral("*.a"), QString(), QStringLiteral("*.b") }, {});
    QTest::newRow("label with blanks") << VFileFilter(QStringLiteral("My  own   files"), { QStringLiteral("*.mine") }, {});
}

void VFileFilterTest::roundTrip()
{
    QFETCH(VFileFilter, filter);
    const QList<VFileFilter> back = VFileFilter::fromFilterString(filter.toFilterString());
    // Checked before first() is called, which must not be used on an empty list; a failing
    // QCOMPARE leaves the function.
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first(), filter);
}

// MIME filters do not round-trip one to one: a single filter with two names is written as one line
// and comes back as two filters, one per name.
void VFileFilterTest::mimeTypeNames()
{
    const QMimeDatabase db;
    const VFileFilter mimeFilter(QString(), {}, { QStringLiteral("text/plain"), QStringLiteral("image/png") });
    const QString text = mimeFilter.toFilterString();
    QCOMPARE(text, QStringLiteral("text/plain image/png"));

    const QList<VFileFilter> filters = VFileFilter::fromFilterString(text);
    QCOMPARE(filters.size(), 2);
    // Expected labels are asked from the MIME database, since comments depend on the installed
    // data and the language.
    QCOMPARE(filters.at(0), VFileFilter(db.mimeTypeForName(QStringLiteral("text/plain")).comment(), {}, { QStringLiteral("text/plain") }));
    QCOMPARE(filters.at(1), VFileFilter(db.mimeTypeForName(QStringLiteral("image/png")).comment(), {}, { QStringLiteral("image/png") }));
    // Without this, an empty comment from the database would satisfy the comparisons above.
    QVERIFY(!filters.at(0).label().isEmpty());

    // Blanks around the names do not make empty filters.
    QCOMPARE(VFileFilter::fromFilterString(QStringLiteral("  text/plain   image/png ")), filters);
}

void VFileFilterTest::fromMimeType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("mimePatterns");

    const QMimeDatabase db;
    QTest::newRow("known") << QStringLiteral("text/plain") << true << db.mimeTypeForName(QStringLiteral("text/plain")).comment()
                           << QStringList { QStringLiteral("text/plain") };
    // A wildcard is accepted without a lookup, so it is valid but has no label. The next row shows
    // that even a media type nobody knows passes.
    QTest::newRow("wildcard") << QStringLiteral("image/*") << true << QString() << QStringList { QStringLiteral("image/*") };
    QTest::newRow("unknown wildcard") << QStringLiteral("nosuchmedia/*") << true << QString() << QStringList { QStringLiteral("nosuchmedia/*") };
    // A full name that the database does not know gives an invalid filter and the name is not kept
    // in the pattern list.
    QTest::newRow("unknown") << QStringLiteral("application/x-vexa-no-such-type") << false << QString() << QStringList();
    QTest::newRow("empty") << QString() << false << QString() << QStringList();
}

void VFileFilterTest::fromMimeType()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, label);
    QFETCH(QStringList, mimePatterns);

    // The empty name is tested first because it is invalid too but has a warning of its own. Valid
    // names expect no message.
    if (name.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, "VFileFilter::fromMimeType() called with empty input");
    } else if (!valid) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("VFileFilter::fromMimeType() called with unknown MIME type \"%1\"").arg(name)));
    }
    const VFileFilter filter = VFileFilter::fromMimeType(name);
    QCOMPARE(filter.isValid(), valid);
    QCOMPARE(filter.label(), label);
    QCOMPARE(filter.mimePatterns(), mimePatterns);
    QVERIFY(filter.filePatterns().isEmpty());
}

// An unknown name keeps its place as an invalid, empty filter, so results line up with the input:
// three names in, three filters out, with image/png still at index 2. Callers have to check
// isValid() themselves.
void VFileFilterTest::fromMimeTypesKeepsInvalid()
{
    QTest::ignoreMessage(QtWarningMsg, "VFileFilter::fromMimeType() called with unknown MIME type \"application/x-vexa-no-such-type\"");
    const QList<VFileFilter> filters
        = VFileFilter::fromMimeTypes({ QStringLiteral("text/plain"), QStringLiteral("application/x-vexa-no-such-type"), QStringLiteral("image/png") });
    QCOMPARE(filters.size(), 3);
    QVERIFY(filters.at(0).isValid());
    QVERIFY(!filters.at(1).isValid());
    QVERIFY(filters.at(1).isEmpty());
    QVERIFY(filters.at(2).isValid());
    QCOMPARE(filters.at(2).mimePatterns(), QStringList { QStringLiteral("image/png") });
}

void VFileFilterTest::debugOutput()
{
    QString out;
    // The temporary QDebug is destroyed at the end of this statement, which completes the text in
    // the string before it is compared. The trailing blank is part of the expected output.
    QDebug(&out) << VFileFilter(QStringLiteral("Text"), { QStringLiteral("*.txt") }, { QStringLiteral("text/plain") });
    QCOMPARE(out, QStringLiteral("VFileFilter( MIME patterns:  QList(\"text/plain\") File patterns:  QList(\"*.txt\") label:  \"Text\" ) "));
}

// The test class is defined in this source file, so the moc output has to be included after it for
// Q_OBJECT to link.
QTEST_GUILESS_MAIN(VFileFilterTest)
#include "vfilefiltertest.moc"
