// KSystem: process-wide services: start-up, the bounded in-memory log, the
// single-instance guard, message boxes, external links and the data folder.
// Main thread unless a function says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KSystem {
public:
    // Initialises SDL's core; safe to call more than once.
    static void startUp();
    static void shutDown();

    // Appends "%02d:%02d:%02d: <text>\n" (local time) to the 8,192-byte
    // in-memory log, dropping the oldest lines. Any thread.
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The log's current contents.
    static std::string logText();
    // A listener that sees every log line without its time prefix (the test
    // harness prints them). Any thread may trigger it.
    using LogListener = void (*)(const char* line, void* user);
    static void setLogListener(LogListener listener, void* user);

    // One instance per state folder: true when another instance already runs
    // there, in which case it has been asked to raise its window.
    static bool activateRunningInstance(const char* stateFolder);
    // Releases the instance lock (at exit).
    static void releaseInstance();
    // Polls for a raise request from a second start; true when one came.
    static bool pollRaiseRequest();

    // Shows a warning message box (or hands it to the installed listener).
    static void showMessageBox(const char* text, const char* title);
    using MessageBoxListener = void (*)(const char* title, const char* text, void* user);
    static void setMessageBoxListener(MessageBoxListener listener, void* user);

    // Opens a web link with the desktop's default handler (xdg-open, run
    // without a shell), or hands it to the installed listener; links other
    // than http and https are refused with a log line.
    static void openExternalLink(const char* link);
    using LinkListener = void (*)(const char* link, void* user);
    static void setLinkListener(LinkListener listener, void* user);

    // The folder the game's data is read from (the working folder).
    static const std::string& dataFolder();
    static void setDataFolder(const std::string& folder);

    // A game path ("data/game.cfg") to a file path: backslashes become "/",
    // one leading "/", ":" or backslash is dropped and the data folder
    // prepended. Kept as they are: a path with a drive letter, a path already
    // under the data folder, and an absolute path whose first folder exists at
    // the root but not in the data folder (the state folder, temporary files).
    // Any thread.
    static std::string resolveDataPath(const char* gamePath);
    // The same for writing; false, with nothing resolved, when the path climbs
    // out of the data folder (or, kept absolute, contains "..").
    static bool resolveDataPathForWriting(const char* gamePath, std::string* path);

    // Creates a folder and its parents; true when it exists afterwards.
    static bool createFolder(const std::string& path);

    // Writes a whole file through a temporary file in the same folder, flushed
    // and renamed over the old one, so a crash never leaves a broken file.
    static bool writeFileAtomic(const std::string& path, const void* data, size_t size);
    // Reads a whole file of the machine (not through the data archives).
    // Any thread.
    enum ReadResult { kRead, kMissing, kUnreadable };
    static ReadResult readFile(const std::string& path, std::vector<uint8_t>* bytes);
    // Removes a file; true when it is gone afterwards (missing counts).
    static bool removeFile(const std::string& path);
    // Renames a file over another in the same folder; false when it failed.
    static bool moveFile(const std::string& from, const std::string& to);

    // The user's documents folder: $XDG_DOCUMENTS_DIR, else the entry of
    // the user-dirs.dirs file, else ~/Documents; created when missing. Empty
    // when there is no home to put it in. Any thread.
    static std::string documentsFolder();

    // One entry of a folder listing.
    struct FolderEntry {
        std::string name;
        bool folder;
    };
    // The entries of a folder ("." and ".." left out) in name order; false
    // when it cannot be read. Any thread.
    static bool listFolder(const std::string& path, std::vector<FolderEntry>* entries);

    // Copies a whole file through a temporary file and a rename, replacing an
    // existing copy; a failure leaves no partial file. Any thread.
    static bool copyFile(const std::string& from, const std::string& to);

    // Milliseconds since the process started (the platform's first use).
    static long long elapsedMilliseconds();

    // The seed of the process's random sources: the clock in seconds, or the
    // seed the test harness fixed.
    static unsigned startSeed();

    // Milliseconds from a monotonic clock.
    static double getMilliseconds();
};
