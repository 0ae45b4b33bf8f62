#pragma once
// The SFTP side of the worker, on libssh: host keys checked against
// ~/.ssh/known_hosts, password, keyboard-interactive and key login, no weak
// ciphers, 64 KiB transfer loops, pipelined downloads.
#include "remotesession.h"

#include <memory>

class TAbortSignal;

std::unique_ptr<TRemoteSession> MakeSftpSession(TAbortSignal *Abort);

// Loads a private key file with Passphrase: 0 loaded, 1 wrong passphrase
// (or one is needed), 2 other failure (no such file, not a key).
int TryLoadPrivateKey(const QString &KeyFile, const QString &Passphrase);
// "SHA256:..." of a host key as OpenSSH prints it.
