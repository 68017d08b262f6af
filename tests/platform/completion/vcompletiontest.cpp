/*
    The matching rule, the orders and what makeCompletion reports.
*/
#include "vcompletion.h"

#include <QSignalSpy>
#include <QTest>

// Checks how a completion object selects items by prefix, orders them and reports them through
// return values and signals. The table-driven slots take their rows from the matching _data slot,
// and each run builds a fresh completion object, so no items or modes carry over. The static
// helpers are tested by themselves; isMatch() then repeats its case through an object, to show
// that both follow one rule.
class VCompletionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isMatch_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("matches");
        QTest::newRow("prefix") << QStringLiteral("Documents") << QStringLiteral("Doc") << false << true;
        QTest::newRow("whole item") << QStringLiteral("Documents") << QStringLiteral("Documents") << false << true;
        // An empty text is a prefix of any item; orders() relies on this to list the whole set.
        QTest::newRow("empty text") << QStringLiteral("Documents") << QStringLiteral("") << false << true;
        QTest::newRow("other case, case counts") << QStringLiteral("Documents") << QStringLiteral("doc") << false << false;
        QTest::newRow("other case, ignored") << QStringLiteral("Documents") << QStringLiteral("doc") << true << true;
        // "cum" does occur in "Documents", at index 2, and case is ignored, so only its position
        // can make it fail.
        QTest::newRow("inside, not at the start") << QStringLiteral("Documents") << QStringLiteral("cum") << true << false;
        QTest::newRow("longer than the item") << QStringLiteral("Doc") << QStringLiteral("Docs") << true << false;
        // Ignoring case must fold letters beyond ASCII: U+00C4 and U+00E4 are the capital and
        // small form of one letter.
        QTest::newRow("non-ASCII letters ignoring case") << QStringLiteral("\u00c4pfel") << QStringLiteral("\u00e4p") << true << true;
        QTest::newRow("non-ASCII letters with case") << QStringLiteral("\u00c4pfel") << QStringLiteral("\u00e4p") << false << false;
    }

    void isMatch()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, matches);
        QCOMPARE(VCompletion::isMatch(item, text, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive), matches);

        // makeCompletion follows the same rule.
        VCompletion completion;
        completion.setIgnoreCase(ignoreCase);
        completion.setItems({ item });
        // With a single item the result is either that item or an empty list, so it mirrors the
        // answer of isMatch().
        QCOMPARE(completion.allMatches(text), matches ? QStringList { item } : QStringList());
    }

    void commonPrefix_data()
    {
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("none") << QStringList() << false << QString();
        QTest::newRow("one") << QStringList { QStringLiteral("abc") } << false << QStringLiteral("abc");
        // The first two share "abc"; the third shortens it to "ab", so the whole list has to be
        // looked at.
        QTest::newRow("shared") << QStringList { QStringLiteral("abcd"), QStringLiteral("abce"), QStringLiteral("abx") } << false << QStringLiteral("ab");
        // "A" and "a" already differ at index 0, which leaves nothing in common. QCOMPARE treats a
        // null and an empty QString as equal.
        QTest::newRow("case counts") << QStringList { QStringLiteral("Abc"), QStringLiteral("abd") } << false << QStringLiteral("");
        QTest::newRow("case ignored, first match's letters") << QStringList { QStringLiteral("Abc"), QStringLiteral("abd") } << true << QStringLiteral("Ab");
    }

    void commonPrefix()
    {
        QFETCH(QStringList, matches);
        QFETCH(bool, ignoreCase);
        QFETCH(QString, prefix);
        QCOMPARE(VCompletion::commonPrefix(matches, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive), prefix);
    }

    void orders()
    {
        VCompletion completion;
        // "a1" is given twice: the item list keeps it once, at the place where it first came.
        completion.setItems({ QStringLiteral("b2"), QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a1") });
        QCOMPARE(completion.items(), (QStringList { QStringLiteral("b2"), QStringLiteral("a1"), QStringLiteral("b1") }));
        completion.setOrder(VCompletion::Insertion);
        QCOMPARE(completion.allMatches(QStringLiteral("")), (QStringList { QStringLiteral("b2"), QStringLiteral("a1"), QStringLiteral("b1") }));
        completion.setOrder(VCompletion::Weighted);
        // Only the first place is checked: "a1", the item given twice, comes ahead of "b2", which
        // was inserted first.
        QCOMPARE(completion.allMatches(QStringLiteral("")).first(), QStringLiteral("a1"));
        completion.setOrder(VCompletion::Sorted);
        QCOMPARE(completion.allMatches(QStringLiteral("")), (QStringList { QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("b2") }));
        // A sorter of the caller's takes over from the built-in ascending sort; this one sorts
        // descending.
        completion.setSorterFunction([](QStringList &list) { std::sort(list.begin(), list.end(), std::greater<QString>()); });
        QCOMPARE(completion.allMatches(QStringLiteral("b")), (QStringList { QStringLiteral("b2"), QStringLiteral("b1") }));
        completion.setOrder(VCompletion::Insertion);
        // The sorter also wins over insertion order, which would have given b2, a1, b1. The null
        // text matches all items, as the empty one does.
        QCOMPARE(completion.allMatches(QString()), (QStringList { QStringLiteral("b2"), QStringLiteral("b1"), QStringLiteral("a1") }));
        completion.setOrder(VCompletion::Sorted);
        // An empty function removes the sorter, and the ascending order is back.
        completion.setSorterFunction({});
        QCOMPARE(completion.allMatches(QStringLiteral("b")), (QStringList { QStringLiteral("b1"), QStringLiteral("b2") }));
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("autoSuggest");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("matchesSignals");
        QTest::newRow("none") << int(VCompletion::CompletionNone) << true << QString() << 0;
        QTest::newRow("auto") << int(VCompletion::CompletionAuto) << true << QStringLiteral("alpha") << 0;
        // Without auto-suggestion the returned text is empty, yet modes() still expects one match
        // signal for this row.
        QTest::newRow("auto, no suggestion") << int(VCompletion::CompletionAuto) << false << QString() << 0;
        // "alpha" and "alpine" part after "alp", so that is as far as this mode completes "al".
        QTest::newRow("shell: the common prefix") << int(VCompletion::CompletionShell) << true << QStringLiteral("alp") << 0;
        // This mode returns the first match even with auto-suggestion off, unlike the popup-auto
        // row below.
        QTest::newRow("popup") << int(VCompletion::CompletionPopup) << false << QStringLiteral("alpha") << 1;
        QTest::newRow("popup auto, no suggestion") << int(VCompletion::CompletionPopupAuto) << false << QString() << 1;
    }

    void modes()
    {
        QFETCH(int, mode);
        QFETCH(bool, autoSuggest);
        QFETCH(QString, result);
        QFETCH(int, matchesSignals);
        VCompletion completion;
        // Sorting decides which match comes first: "alpha" is expected although "alpine" is
        // inserted before it.
        completion.setOrder(VCompletion::Sorted);
        completion.setItems({ QStringLiteral("alpine"), QStringLiteral("alpha"), QStringLiteral("beta") });
        completion.setCompletionMode(VCompletion::CompletionMode(mode));
        completion.setShouldAutoSuggest(autoSuggest);
        // The spies have to be connected before makeCompletion(), since they record only signals
        // emitted from then on.
        QSignalSpy matchSpy(&completion, &VCompletion::match);
        QSignalSpy matchesSpy(&completion, &VCompletion::matches);
        QCOMPARE(completion.makeCompletion(QStringLiteral("al")), result);
        QCOMPARE(matchesSpy.count(), matchesSignals);
        if (matchesSignals) {
            QCOMPARE(matchesSpy.first().first().toStringList(), (QStringList { QStringLiteral("alpha"), QStringLiteral("alpine") }));
        }
        // The match signal is expected once in each mode but CompletionNone, also where the
        // returned text is empty.
        QCOMPARE(matchSpy.count(), mode == VCompletion::CompletionNone ? 0 : 1);
        // Comes after the signal counts have been compared, so that this second call cannot
        // disturb them. No item starts with "x", so there is nothing to return.
        QCOMPARE(completion.makeCompletion(QStringLiteral("x")), QString());
    }

    void postProcessing()
    {
        // Overrides the two hooks with visibly different changes, upper case for the single match
        // and a "!" for the list, so the results show which hook handled what.
        class Upper : public VCompletion
        {
        protected:
            void postProcessMatch(QString *match) const override
            {
                *match = match->toUpper();
            }
            void postProcessMatches(QStringList *list) const override
            {
                // The reference is needed: the hook has to alter the caller's list in place.
                for (QString &match : *list) {
                    match.append(QLatin1Char('!'));
                }
            }
        } completion;
        completion.setItems({ QStringLiteral("one"), QStringLiteral("two") });
        QSignalSpy matchesSpy(&completion, &VCompletion::matches);
        QCOMPARE(completion.makeCompletion(QStringLiteral("o")), QStringLiteral("ONE"));
        // The list holds "one!" and not "ONE!": the change made to the single match does not leak
        // into the list.
        QCOMPARE(matchesSpy.first().first().toStringList(), QStringList { QStringLiteral("one!") });
        // The remembered match is the processed one, the same text that makeCompletion() returned.
        QCOMPARE(completion.lastMatch(), QStringLiteral("ONE"));
    }
};

// Completion objects need no widgets or screen, so a core application is enough.
QTEST_GUILESS_MAIN(VCompletionTest)
#include "vcompletiontest.moc"
