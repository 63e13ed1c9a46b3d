#pragma once
// The certificate authorities that TLS peers are verified against. Verification is always on:
// libcurl's defaults, the system's store. A PEM file named here (--ca-certificate) or in the
// environment variable QUORVIX_CA_BUNDLE adds its CAs to that store, for a proxy that re-signs
// the connections it carries (a company's, or the tests' fake service).

#include <QString>

// The file named on the command line; it wins over QUORVIX_CA_BUNDLE. Empty: the variable's.
void SetCaCertificateFile(const QString& path);
// The file whose CAs are trusted besides the system's: the command line's, else the variable's;
// empty when neither names one.
QString CaCertificateFile();
