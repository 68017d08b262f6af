/*
    The rows of the URL combo box: defaults, recent URLs, the maximum.
*/
#include "vurlcombobox.h"
#include "testenvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class VUrlComboBoxTest : public QObject
{
    Q_OBJECT

    QStringList rowTexts(const VUrlComboBox &combo)
    {
        QStringList texts;
        for (int row = 0; row < combo.count(); ++row) {
            texts.append(combo.itemText(row));
        }
        return texts;
    }

    QString file(int i)
    {
        return m_dir.filePath(QStringLiteral("file%1").arg(i));
    }

    // The range is half open: files(5, 12) gives file5 to file11, seven paths.
    QStringList files(int from, int to)
    {
        QStringList list;
        for (int i = from; i < to; ++i) {
            list.append(file(i));
        }
        return list;
    }

    void addDefaults(VUrlComboBox &combo, int n)
    {
        for (int i = 0; i < n; ++i) {
            combo.addDefaultUrl(QUrl(QStringLiteral("vexatest://host/default%1").arg(i)), QStringLiteral("Default %1").arg(i));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The files have to exist, because the combo box leaves out local files that are missing.
        // The highest number used in the tests is 11, so twenty are enough.
        for (int i = 0; i < 20; ++i) {
            QFile f(file(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    void overload_data()
    {
        QTest::addColumn<int>("resolving");
        QTest::addColumn<QStringList>("kept");
        // Three defaults leave 10 - 3 = 7 rows for twelve URLs. Dropping at the bottom keeps file0
        // to file6, dropping at the top keeps file5 to file11.
        QTest::newRow("drop bottom") << int(VUrlComboBox::DropBottom) << files(0, 7);
        QTest::newRow("drop top") << int(VUrlComboBox::DropTop) << files(5, 12);
    }

    void overload()
    {
        QFETCH(int, resolving);
        QFETCH(QStringList, kept);
        VUrlComboBox combo(VUrlComboBox::Files);
        addDefaults(combo, 3);
        // The expected lists in overload_data() are worked out from this built-in maximum.
        QCOMPARE(combo.maxItems(), 10);
        combo.setUrls(files(0, 12), VUrlComboBox::OverLoadResolving(resolving));
        QCOMPARE(combo.count(), 10);
        // The parentheses around the list keep the preprocessor from taking its commas for
        // separators of macro arguments.
        QCOMPARE(rowTexts(combo).mid(0, 3), (QStringList { QStringLiteral("Default 0"), QStringLiteral("Default 1"), QStringLiteral("Default 2") }));
        QCOMPARE(rowTexts(combo).mid(3), kept);
    }

    void duplicatesAndMissingFiles()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        combo.setMaxItems(3);
        const QString missing = m_dir.filePath(QStringLiteral("missing"));
        // Without the second file0 four entries are left; the maximum of 3 cuts file2, and then
        // the missing file goes, which leaves two rows. With the missing file dropped first, file2
        // would still have fitted.
        combo.setUrls({ file(0), file(0), missing, file(1), file(2) });
        // The duplicate goes before the maximum applies, the missing file after.
        QCOMPARE(rowTexts(combo), (QStringList { file(0), file(1) }));
    }

    void setUrlSelectsOrAddsOne()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        combo.setUrls({ QStringLiteral("vexatest://host/dir"), file(0) });
        // The slash at the end makes no difference: the existing row is selected and none is
        // added.
        combo.setUrl(QUrl(QStringLiteral("vexatest://host/dir/")));
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.currentIndex(), 0);
        // An unknown URL gets one additional row at the end. The second such call replaces that
        // row, so "first" is gone and the count is three, not four.
        combo.setUrl(QUrl(QStringLiteral("vexatest://host/first")));
        combo.setUrl(QUrl(QStringLiteral("vexatest://host/second")));
        QCOMPARE(rowTexts(combo), (QStringList { QStringLiteral("vexatest://host/dir"), file(0), QStringLiteral("vexatest://host/second") }));
        QCOMPARE(combo.currentIndex(), 2);
    }

    void setUrlKeepsTheMaximum()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        addDefaults(combo, 2);
        combo.setMaxItems(5);
        // Two defaults and three files fill the maximum of five exactly, so the next new URL needs
        // a row to be given up.
        combo.setUrls(files(0, 3));
        QCOMPARE(combo.count(), 5);
        combo.setUrl(QUrl(QStringLiteral("vexatest://host/new")));
        QCOMPARE(combo.count(), 5);
        QCOMPARE(combo.currentText(), QStringLiteral("vexatest://host/new"));
        // The newest recent entries stay, the oldest make room.
        QCOMPARE(rowTexts(combo).mid(2), (QStringList { file(1), file(2), QStringLiteral("vexatest://host/new") }));
        combo.setUrl(QUrl(QStringLiteral("vexatest://host/newer")));
        QCOMPARE(combo.count(), 5);
    }

    void urlsLeaveDefaultsOut()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        addDefaults(combo, 1);
        combo.setUrls({ file(0), QStringLiteral("vexatest://host/remote") });
        QCOMPARE(combo.urls(), (QStringList { QUrl::fromLocalFile(file(0)).toString(), QStringLiteral("vexatest://host/remote") }));
        QVERIFY(combo.urls().first().startsWith(QLatin1String("file://")));
    }

    void directoriesShowASlash()
    {
        VUrlComboBox combo(VUrlComboBox::ShowDirectories);
        combo.setUrls({ m_dir.path() });
        QCOMPARE(rowTexts(combo), QStringList { m_dir.path() + QLatin1Char('/') });
    }

    void setMaxItemsNotBelowCountChangesNothing()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        combo.setUrls(files(0, 4));
        combo.setCurrentIndex(2);
        // Four rows fit a maximum of four, so neither the rows nor the current index may change.
        combo.setMaxItems(4);
        QCOMPARE(rowTexts(combo), files(0, 4));
        QCOMPARE(combo.currentIndex(), 2);
        // Shrinking takes rows from the top, so file2 and file3 stay. The current index is then 1,
        // which is file3, although file2 was current before.
        combo.setMaxItems(2);
        QCOMPARE(rowTexts(combo), files(2, 4));
        QCOMPARE(combo.currentIndex(), 1);
    }

    void removeUrl()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        const QUrl defaultUrl(QStringLiteral("vexatest://host/default0"));
        addDefaults(combo, 1);
        combo.setUrls({ file(0), file(1) });
        // The second argument tells whether a default entry may be removed: with false this call
        // changes nothing, with true the one further down takes the row out. Recent entries go
        // either way.
        combo.removeUrl(defaultUrl, false);
        combo.removeUrl(QUrl::fromLocalFile(file(0)), false);
        QCOMPARE(rowTexts(combo), (QStringList { QStringLiteral("Default 0"), file(1) }));
        combo.removeUrl(defaultUrl, true);
        QCOMPARE(rowTexts(combo), QStringList { file(1) });
    }

    void removingTheAddedUrlKeepsTheRecentOnes()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        combo.setUrls({ file(0), file(1) });
        const QUrl added = QUrl::fromLocalFile(file(5));
        combo.setUrl(added);
        QCOMPARE(rowTexts(combo), (QStringList { file(0), file(1), file(5) }));
        // Removing the row added by setUrl() must also end its role as the replaceable row.
        // Otherwise the next setUrl() could overwrite a recent entry such as file1.
        combo.removeUrl(added);
        QCOMPARE(rowTexts(combo), (QStringList { file(0), file(1) }));
        // The URL set next is added; the recent entries all stay.
        combo.setUrl(QUrl::fromLocalFile(file(6)));
        QCOMPARE(rowTexts(combo), (QStringList { file(0), file(1), file(6) }));
        // And it is the one replaced by the URL set after it.
        combo.setUrl(QUrl::fromLocalFile(file(7)));
        QCOMPARE(rowTexts(combo), (QStringList { file(0), file(1), file(7) }));
    }

    void activationReportsTheUrl()
    {
        VUrlComboBox combo(VUrlComboBox::Files);
        combo.setUrls({ file(0), file(1) });
        QSignalSpy spy(&combo, &VUrlComboBox::urlActivated);
        // The signal is emitted by hand in place of a user picking row 1. The combo box has to
        // answer with the URL of that row and make the row current.
        Q_EMIT combo.activated(1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toUrl(), QUrl::fromLocalFile(file(1)));
        QCOMPARE(combo.currentIndex(), 1);
    }

    void completionIsSorted()
    {
        VUrlComboBox combo(VUrlComboBox::Files, true);
        QCOMPARE(combo.completionObject()->order(), VCompletion::Sorted);
        VCompletion other;
        combo.setCompletionObject(&other);
        // The order must hold for a completion object handed in from outside as well, not just for
        // the combo box's own.
        QCOMPARE(other.order(), VCompletion::Sorted);
        // The local object is declared after the combo box and so destroyed before it; it is taken
        // out first.
        combo.setCompletionObject(nullptr);
    }

private:
    QTemporaryDir m_dir;
};

// Widgets need a QApplication, which this macro creates; the guiless variant gives just a
// QCoreApplication.
QTEST_MAIN(VUrlComboBoxTest)
#include "vurlcomboboxtest.moc"
