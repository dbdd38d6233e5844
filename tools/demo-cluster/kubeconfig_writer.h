#pragma once

#include <QByteArray>
#include <QString>

// Writes a complete kubeconfig (cluster with its certificate authority, user with its bearer
// token, context, current-context) pointing at `serverUrl`. Only its owner may read it (0600),
// since the token opens the server, and it is written atomically so a reader never sees half a
// file. Returns an error text, empty on success.
[[nodiscard]] QString writeKubeconfig(const QString &path, const QString &serverUrl,
                                      const QByteArray &certificateAuthorityPem,
                                      const QByteArray &token);

// A new random bearer token: 32 bytes from the system's random source, as 64 hex digits.
[[nodiscard]] QByteArray newBearerToken();
