#pragma once

#include <QByteArray>
#include <QString>

// A private key and a self-signed certificate for 127.0.0.1, made afresh at every start. kubectl
// sends credentials only over TLS, so the bearer token needs it; the kubeconfig names this
// certificate as the cluster's authority, so kubectl trusts this server and nothing else.
struct TlsIdentity {
    QByteArray privateKeyPem;
    QByteArray certificatePem;
    QString error; // set: nothing was made
};

[[nodiscard]] TlsIdentity makeTlsIdentity();
