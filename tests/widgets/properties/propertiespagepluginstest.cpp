/*
    Page plug-ins of the properties dialog: which ones a dialog loads for its
    items, and how a dirty plug-in page runs through the apply chain.
*/
#include "propertiestesthelpers.h"
#include "testfolder.h"

#include "vpagewidgetitem.h"
#include "vpropertiesdialogplugin.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace VexaTest;

namespace {
const QStringList s_pluginPages = { QStringLiteral("Every"), QStringLiteral("Sftp"), QStringLiteral("Text") };

/// The tabs of @p dialog that come from the test plug-ins, in tab order.
QStringList pluginTabs(VPropertiesDialog *dialog)
{
    QStringList tabs;
    const QList<VPageWidgetItem *> pages = dialog->pages();
    for (const VPageWidgetItem *page : pages) {
        if (s_pluginPages.contains(page->name())) {
            tabs << page->name();
        }
    }
    return tabs;
}
} // namespace

class PropertiesPagePluginsTest : public QObject
{
    Q_OBJECT

    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_PROPERTIES_PAGE_PLUGIN_PATH));
    }

    void pagesForItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("local text file") << "text" << QStringList { QStringLiteral("Every"), QStringLiteral("Text") };
        QTest::newRow("local folder") << "folder" << QStringList { QStringLiteral("Every") };
        QTest::newRow("remote text file") << "sftp" << s_pluginPages;
        QTest::newRow("remote image") << "sftp-image" << QStringList { QStringLiteral("Every"), QStringLiteral("Sftp") };
        QTest::newRow("two items") << "two" << QStringList();
    }

    void pagesForItems()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        QPointer<VPropertiesDialog> dialog;
        if (kind == QLatin1String("text")) {
            const QString p = m_dir.path(QStringLiteral("notes.txt"));
            QVERIFY(makeFile(p, 0644, "some text\n"));
            dialog = dialogFor({ p });
        } else if (kind == QLatin1String("folder")) {
            const QString p = m_dir.path(QStringLiteral("folder"));
            QVERIFY(makeFolder(p, 0755));
            dialog = dialogFor({ p });
        } else if (kind == QLatin1String("sftp")) {
            dialog = new VPropertiesDialog(VFileItem(QUrl(QStringLiteral("sftp://host.invalid/notes.txt")), QStringLiteral("text/plain"), S_IFREG));
        } else if (kind == QLatin1String("sftp-image")) {
            dialog = new VPropertiesDialog(VFileItem(QUrl(QStringLiteral("sftp://host.invalid/a.png")), QStringLiteral("image/png"), S_IFREG));
        } else {
            const QString a = m_dir.path(QStringLiteral("one.txt"));
            const QString b = m_dir.path(QStringLiteral("two.txt"));
            QVERIFY(makeFile(a, 0644));
            QVERIFY(makeFile(b, 0644));
            dialog = dialogFor({ a, b });
        }
        QVERIFY(dialog);
        // The plug-ins' own order is the lookup's; only the set is compared.
        QStringList tabs = pluginTabs(dialog);
        tabs.sort();
        QCOMPARE(tabs, expected);
        // The General page is always the first tab.
        QCOMPARE(dialog->pages().first()->widget()->objectName(), QStringLiteral("VFilePropsPluginWidget"));
        delete dialog;
    }

    void dirtyPluginPageRunsTheGeneralPageFirst()
    {
        const QString from = m_dir.path(QStringLiteral("plugin-before.txt"));
        QVERIFY(makeFile(from, 0644, "text\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ from });
        auto *page = dialog->findChild<VPropertiesDialogPlugin *>(QStringLiteral("Text"));
        QVERIFY(page);
        // A name typed without the page noticing: only the plug-in page is dirty.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameLineEdit"));
        {
            const QSignalBlocker blocker(name);
            name->setText(QStringLiteral("plugin-after.txt"));
        }
        Q_EMIT page->changed();
        QVERIFY(page->isDirty());
        qApp->setProperty("appliedEvery", 0);
        qApp->setProperty("appliedText", 0);
        QVERIFY(acceptAndWait(dialog));
        // The General page ran although it was clean, and renamed the file.
        QVERIFY(!QFile::exists(from));
        QVERIFY(QFile::exists(m_dir.path(QStringLiteral("plugin-after.txt"))));
        QCOMPARE(qApp->property("appliedText").toInt(), 1);
        QCOMPARE(qApp->property("appliedEvery").toInt(), 0);
    }
};

QTEST_MAIN(PropertiesPagePluginsTest)
#include "propertiespagepluginstest.moc"
