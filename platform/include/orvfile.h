/* Platform layer: the one way the tool set writes a whole file, and what
 * happens to its files when a run is interrupted. C++ only; every component
 * links it hidden (target orvfile), so each library keeps its own copy.
 *
 * A whole-file write puts the text into a temporary file beside the target
 * (same folder, named "." + the target's name + ".orv<pid>-XXXXXX"), flushes
 * and syncs it, and renames it over the target. A symbolic link at the
 * target is followed (the link stays, the file it names is replaced); the
 * new file gets the old one's mode, or 0666 less the umask; a read-only
 * target is refused (EACCES) unless forced; a device or FIFO is written
 * through; a folder is refused (EISDIR). On any failure the temporary is
 * removed and the target is as it was. Temporaries of the target that a
 * killed earlier write left (their process gone) are removed when the next
 * write of it begins. An exclusive write puts the file in place with a
 * rename that refuses an existing target (EEXIST).
 *
 * Failures are errno values (0 is success), so a caller can print the
 * system's reason after its own text.
 *
 * Interruptions: SIGINT, SIGTERM and SIGHUP (unless ignored when the first
 * file is made) remove every temporary of this copy that is still open, run
 * the cleanups registered with OnInterrupt (newest first), then pass the
 * signal on to the handler that was there before, or exit with 128 + the
 * signal.
 *
 * Fault injection, for tests only: ORVANE_FILE_FAULT_LOG=FILE makes every
 * file operation of this module append one line "PID POINT PATH" to FILE
 * (shared across processes, under a lock); ORVANE_FILE_FAULT="N ACTION"
 * makes operation number N (counting the lines of FILE, from 1) fail with
 * ENOSPC (ACTION "fail"), or kill the process there with SIGKILL ("kill"),
 * SIGTERM ("term"), SIGINT ("int") or SIGHUP ("hup"); "N ACTION POINT" counts only the
 * operations at POINT (create, write, sync, place, rename, remove, link). */
#ifndef ORV_FILE_H
#define ORV_FILE_H

#include <cstdio>
#include <string>

namespace orvplat {

/* How a whole-file write treats the target. */
enum WriteMode : unsigned {
    kWriteReplace = 0,       /* replace a regular file that may be written */
    kWriteForce = 1u << 0,   /* replace a read-only regular file too */
    kWriteExclusive = 1u << 1 /* refuse any existing target (EEXIST) */
};

/* One whole-file write in progress: Open, write to Stream, Commit. A file
 * that is never committed is discarded (its temporary removed) by the
 * destructor. */
class WholeFile {
public:
    explicit WholeFile(std::string path, unsigned mode = kWriteReplace);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    /* Makes the temporary (or opens the device written through): 0 or errno. */
    int Open();
    /* The stream the text goes to (null before Open or after Commit). */
    FILE *Stream() const { return stream_; }
    /* Flushes, syncs and puts the file in place: 0 or errno (the first
     * error any write to the stream met). The stream is closed either way. */
    int Commit();
    /* The first error a write to the stream met (0: none so far). */
    int WriteError() const;
    /* Closes the stream and removes the temporary; the target stays as it was. */
    void Discard();

    /* The file the text lands in: the path, or the file its link names. */
    const std::string &Target() const { return target_; }
    /* The temporary beside the target ("" when none is open). */
    const std::string &Temporary() const { return temporary_; }

private:
    std::string path_, target_, temporary_;
    unsigned mode_;
    FILE *stream_ = nullptr;
    void *sink_ = nullptr;
    bool through_ = false;
};

/* Writes `text` as the whole of `path`: 0 or errno. */
int WriteWholeFile(const std::string &path, const std::string &text, unsigned mode = kWriteReplace);

/* Reads a regular file whole into `text`: 0, errno of the open or read,
 * EISDIR for a folder, ENODEV for anything else that is not a regular file
 * (a FIFO or device is never waited for or read), EFBIG beyond `limit` bytes. */
int ReadWholeFile(const std::string &path, size_t limit, std::string &text);

/* True when `path` is a regular file whose mode keeps it from being written:
 * no write bit at all (looked at, since root may write any file), or none
 * that lets this process write it. */
bool IsReadOnlyFile(const std::string &path);

/* Renames `from` to `to`, replacing `to`: 0 or errno. */
int RenameFile(const std::string &from, const std::string &to);
/* Renames `from` to `to` unless `to` exists (EEXIST): 0 or errno. */
int RenameNoReplace(const std::string &from, const std::string &to);
/* Removes a file; a missing one is no failure: 0 or errno. */
int RemoveFile(const std::string &path);

/* Makes an empty temporary file beside `beside` (named as a whole-file
 * write names its temporary) and puts its name in `path`: 0 or errno. The
 * file is removed on an interruption until it is removed with RemoveFile,
 * renamed with RenameFile, or kept with KeepTemporary. */
int MakeTemporary(const std::string &beside, std::string &path);
/* The temporary `path` is the caller's now: an interruption leaves it. */
void KeepTemporary(const std::string &path);
/* True when `name` (no folder) is a temporary name of this module. */
bool IsTemporaryName(const std::string &name);
/* Removes the temporaries in `folder` whose making process is gone (a run
 * that was killed); those of running processes stay. */
void RemoveStaleTemporaries(const std::string &folder);

/* A cleanup an interruption runs before the process ends. It runs inside a
 * signal handler: it may use only async-signal-safe calls. */
typedef void (*InterruptCleanup)(void *data);
/* Registers a cleanup: its slot, or -1 when every slot is taken. */
int OnInterrupt(InterruptCleanup cleanup, void *data);
/* Unregisters the cleanup of `slot` (-1: nothing). */
void ForgetInterrupt(int slot);
/* Installs the interruption handlers now (they are otherwise installed when
 * the first temporary or cleanup is registered). */
void CatchInterruptions();

/* The file-operation fault point, for code outside this module that changes
 * the user's files: 0, or the errno an injected fault gives. */
int FileFaultPoint(const char *point, const std::string &path);

}  // namespace orvplat

#endif
