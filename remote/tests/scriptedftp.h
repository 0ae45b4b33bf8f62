#pragma once
// A scripted FTP server on 127.0.0.1 for replies no real server sends:
// PASV naming another host, DOS listings, overlong lines, hostile names,
// link loops, silence. It serves one client at a time on its own thread,
// answers from Listings (folder path -> LIST bytes) and records every
// command it receives.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

class TScriptedFtp
{
public:
    TScriptedFtp();
    ~TScriptedFtp();
    void Start();
    int Port() const { return m_port; }
    QStringList Commands() const;
    // The commands that were already waiting before the one before them was
    // answered: sent without waiting for that answer.
    QStringList Early() const;

    QMap<QString, QByteArray> Listings; // LIST of a folder (absolute path)
    bool Silent = false;                 // accept, then say nothing
    bool LongPwdLine = false;            // answer PWD with a 70 KiB line
    QString PasvHost = QStringLiteral("10,1,2,3");
    QMap<QString, qint64> Sizes;   // SIZE answers by path; others get 550
    QMap<QString, int> RntoFailures; // RNTO to this path fails this many times
    QMap<QString, QByteArray> Stored; // what STOR received, by path
    // A PASV sent ahead of need: answered as usual (0), answered and then
    // no longer listened on (1), or answered and its transfer refused with
    // 425 (2).
    int EarlyPassive = 0;
    // Explicit TLS with this certificate and key (AUTH TLS); PROT P is
    // accepted and the first LIST under it answers "534 Fallback to [C]".
    QString TlsCert, TlsKey;

private:
    void Serve();
    void Session(int Fd);
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    QStringList m_commands, m_early;
};
