#pragma once
#include <QString>

namespace kestra::test {

// Made with openssl in dir: a test certificate authority (ca.crt, ca.key), another one that signs
// nothing (other-ca.crt), and a server certificate for 127.0.0.1 and localhost signed by the
// first (server.crt, server.key). False when openssl failed.
bool make_test_certificates(const QString& dir);

} // namespace kestra::test
