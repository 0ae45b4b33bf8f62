#pragma once
// The client side of the hand-over, without Qt: the private folder, the
// named locks' test, the frame and its sending. The launcher `vellumo` is
// built on this alone, so that a second start loads no Qt library and hands
// its files over within a few milliseconds; the program's own classes
// (privatedir.h, instancelock.h, handover.h) build on the same functions.
//
// Names of files are bytes as the system gives them; texts of the frame are
// UTF-16 (std::u16string, as QString holds them); messages are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

namespace wire {

// Waiting for the running instance to be ready: Tries × IntervalMs.
inline constexpr int ReadyTries = 151;
inline constexpr int ReadyIntervalMs = 20;
// How long a second start waits for the instance's answer.
inline constexpr int AnswerTimeoutMs = 10000;
// How long connecting may take.
inline constexpr int ConnectTimeoutMs = 1000;

// Lock and socket names below the private folder.
inline constexpr char InstanceLockName[] = "Quarnfold";
inline constexpr char ReadyLockName[] = "Quarnfold_Ready";
inline constexpr char ServerName[] = "TQuarnfold";

// Environment variable by which the launcher hands its decision to the
// program it starts: "further" (an instance runs but did not take the files:
// run as a further instance) or "failed:" followed by the message (the
// hand-over failed after connecting and the instance still runs). The
// program takes it away at once, so nothing it starts inherits it.
inline constexpr char DecisionVariable[] = "VELLUMO_INSTANCE_DECISION";

// Makes Path a private folder: creates it (and missing parents) when needed,
// then makes sure it is a real folder (not a link), owned by the current
// user, with mode 0700 (tightened when looser). False with Error otherwise.
bool EnsurePrivateFolder(const std::string &Path, std::string *Error = nullptr);
// $XDG_RUNTIME_DIR/vellumo when that variable names a folder, else
// /tmp/vellumo-<uid>; not created here.
std::string PrivateTempFolderPath();

// Opens (creating, mode 0600) the lock file Folder/Name after making the
// folder private; the file must be a plain file of the current user, never a
// link. The descriptor is closed on exec. -1 with Error otherwise.
int OpenLockFile(const std::string &Folder, const std::string &Name, std::string *Error = nullptr);
// Whether some process holds the lock Folder/Name (flock) at this moment;
// false also when the folder or the file cannot be used.
bool IsLockHeldByAnyone(const std::string &Folder, const std::string &Name);

// (milliseconds since boot AND 7FFFFFFF hex) + (process id AND FFFF hex).
int32_t HandOverNumber();
// XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID, else empty (UTF-8).
std::string ActivationToken();

// UTF-8 to UTF-16: each ill-formed sequence becomes U+FFFD.
std::u16string FromUtf8(const std::string &Text);
std::string ToUtf8(const std::u16string &Text);

// File names keep the file system's bytes, whatever they hold: the bytes of
// well-formed UTF-8 become their characters, and each byte of an ill-formed
// sequence becomes the lone surrogate U+DC80..U+DCFF (U+DC00 plus the byte),
// which no well-formed UTF-8 can give. FileNameToBytes turns those back into
// their bytes (any other lone surrogate becomes U+FFFD's bytes), so a name
// read from the system goes back to it unchanged.
std::u16string FileNameFromBytes(const std::string &Bytes);
std::string FileNameToBytes(const std::u16string &Name);

// A file parameter made absolute against the folder Cwd, as every start does
// before handing over (the instance works in another folder): parameters
// beginning with "-", blank ones and "FTP::" names are kept as they are; a
// relative name is trimmed of white space, joined to Cwd and cleaned ("."
// and ".." resolved, doubled "/" removed, no "/" at the end).
std::u16string AbsoluteFileParam(const std::u16string &Param, const std::u16string &Cwd);
// Path cleaned as above.
std::u16string CleanPath(const std::u16string &Path);

// The frame (see handover.h): "QFHO", n, the parameters each followed by a
// NUL in UTF-16LE, the activation token in UTF-16LE.
std::string EncodeFrame(int32_t Number, const std::vector<std::u16string> &Params, const std::u16string &Token);

enum class SendResult {
    NoInstance, // nothing listens (no socket, refused)
    Accepted,   // the instance answered 0
    TimedOut,   // connected, but no answer in time
    Failed,     // connected, then refused, closed or an error
};
// Sends Frame to the socket at SocketPath and waits up to TimeoutMs for the
// one-byte answer. Error gets a message for Failed.
SendResult SendFrame(const std::string &SocketPath, const std::string &Frame, int TimeoutMs,
                     std::string *Error = nullptr);

// A second start's hand-over to the instance running in Folder: waits until
// it is ready (its ready lock is looked at every IntervalMs, at most Tries
// times; a ready one is taken at once), then sends Frame to its socket and
// waits up to TimeoutMs for the answer.
SendResult HandOverTo(const std::string &Folder, const std::string &Frame, int Tries = ReadyTries,
                      int IntervalMs = ReadyIntervalMs, int TimeoutMs = AnswerTimeoutMs, std::string *Error = nullptr);

} // namespace wire
