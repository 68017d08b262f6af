/*
    The certificate chain that the SSL dialogs are shown with in tests and
    screens: a leaf, its intermediate and the root, from tests/widgets/data.
*/
#ifndef VEXATEST_TESTCERTIFICATES_H
#define VEXATEST_TESTCERTIFICATES_H

#include "testfolder.h"

#include <QList>
#include <QSslCertificate>

namespace VexaTest {
/// Leaf first; a certificate that cannot be read is null in its place.
inline QList<QSslCertificate> certificateChain()
{
    QList<QSslCertificate> chain;
    for (const char *name : { "leaf.pem", "intermediate.pem", "root.pem" }) {
        chain.append(QSslCertificate(readFile(QStringLiteral(VEXA_TEST_SOURCE_DIR "/widgets/data/") + QLatin1String(name)), QSsl::Pem));
    }
    return chain;
}
} // namespace VexaTest

#endif
