// KSystem over SDL and POSIX.

#include "KSystem.h"

#include "KHarness.h"
#include "KPathParts.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <spawn.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the engine its log, single-instance check, message boxes, web links, file access and clock
// over SDL and POSIX. Log lines go into a fixed buffer under a mutex and then to a listener; box
// and link listeners take the place of the real desktop action. activateRunningInstance takes a
// file lock and opens a socket, pollRaiseRequest then watches that socket, and releaseInstance
// gives both up. Game paths are first sorted into those kept as they are and those under the data
// folder, then joined, so setDataFolder has to come before any path is resolved.
extern char** environ;

namespace {

constexpr size_t kLogCapacity = 8192;

std::mutex logMutex;
// Not null-terminated: logUsed alone marks the end of the text.
char logBuffer[kLogCapacity];
size_t logUsed = 0;
KSystem::LogListener logListener = nullptr;
void* logListenerUser = nullptr;
KSystem::MessageBoxListener boxListener = nullptr;
void* boxListenerUser = nullptr;
KSystem::LinkListener linkListener = nullptr;
void* linkListenerUser = nullptr;

std::string dataFolderPath = ".";

// Stays open as long as the instance runs, because closing it gives up the flock. -1 means not
// held.
int instanceLockFd = -1;
int instanceSocketFd = -1;
std::string instanceSocketPath;

// Drops whole lines from the front until `need` more bytes fit.
void makeRoom(size_t need)
{
    // The caller holds logMutex, and need must not exceed the capacity. With 8000 bytes used and
    // 300 needed, at least 108 must go, rounded up to the end of a line.
    if (logUsed + need <= kLogCapacity)
        return;
    size_t drop = 0;
    while (drop < logUsed && logUsed - drop + need > kLogCapacity) {
        const char* nl = static_cast<const char*>(std::memchr(logBuffer + drop, '\n', logUsed - drop));
        // With no newline left, everything goes.
        drop = nl ? static_cast<size_t>(nl - logBuffer) + 1 : logUsed;
    }
    std::memmove(logBuffer, logBuffer + drop, logUsed - drop);
    logUsed -= drop;
}

bool socketAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // An equal length is refused too, as the terminating null needs the last byte. Cutting the
    // path short instead would name a different socket.
    if (path.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

void KSystem::startUp()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
}

void KSystem::shutDown()
{
    releaseInstance();
    SDL_Quit();
}

void KSystem::log(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char line[1100];
    int n = std::snprintf(line, sizeof(line), "%02d:%02d:%02d: %s\n", local.tm_hour, local.tm_min, local.tm_sec, text);
    if (n < 0)
        return;
    // snprintf returns the length it wanted to write, which can exceed the buffer, so it is
    // clamped to what is really there.
    size_t len = static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1;

    LogListener listener;
    void* user;
    {
        std::lock_guard<std::mutex> hold(logMutex);
        makeRoom(len);
        std::memcpy(logBuffer + logUsed, line, len);
        logUsed += len;
        // Copied under the lock but called after it is released, so a listener can call logText
        // without a deadlock. A call already past this point still uses the old pair after
        // setLogListener returns, so the old user pointer must stay valid that long.
        listener = logListener;
        user = logListenerUser;
    }
    if (listener)
        listener(text, user);
}

std::string KSystem::logText()
{
    std::lock_guard<std::mutex> hold(logMutex);
    return std::string(logBuffer, logUsed);
}

void KSystem::setLogListener(LogListener listener, void* user)
{
    std::lock_guard<std::mutex> hold(logMutex);
    logListener = listener;
    logListenerUser = user;
}

// True means another process holds the folder and this one should leave; false means run, also
// when the lock file cannot be opened.
bool KSystem::activateRunningInstance(const char* stateFolder)
{
    const std::string folder = stateFolder ? stateFolder : ".";
    const std::string lockPath = folder + "/instance.lock";
    instanceSocketPath = folder + "/instance.sock";

    // O_CLOEXEC matters for the lock: a child that inherited the descriptor would keep the flock
    // held after this process ends.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;  // no lock possible: run rather than refuse to start
    // The kernel drops a flock when its holder dies, so a lock file left by a crash does not block
    // the next start. The file itself is never removed.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // Another instance holds the folder: ask it to come to the front.
        sockaddr_un addr;
        int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0 && socketAddress(instanceSocketPath, addr) &&
            ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            // pollRaiseRequest does not read these bytes; the connection itself is the request.
            const char msg[] = "raise\n";
            ssize_t ignored = ::write(s, msg, sizeof(msg) - 1);
            (void)ignored;
        }
        if (s >= 0)
            ::close(s);
        log("System: another instance is running; raising its window");
        // Returned even when the request did not get through, since the folder is taken either
        // way.
        return true;
    }
    instanceLockFd = fd;

    sockaddr_un addr;
    // Only the lock holder gets here, so a socket file already at this path is a leftover, and
    // bind would fail on it. If the socket cannot be set up, the instance still runs but gets no
    // raise requests.
    if (socketAddress(instanceSocketPath, addr)) {
        ::unlink(instanceSocketPath.c_str());
        // Non-blocking, so that the accept loop in pollRaiseRequest ends instead of stalling the
        // caller.
        int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(s, 4) == 0) {
            instanceSocketFd = s;
        } else if (s >= 0) {
            ::close(s);
        }
    }
    return false;
}

bool KSystem::pollRaiseRequest()
{
    if (instanceSocketFd < 0)
        return false;
    bool raised = false;
    // Empties the queue, so several waiting requests give a single true.
    for (;;) {
        int c = ::accept4(instanceSocketFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            break;
        raised = true;
        ::close(c);
    }
    return raised;
}

void KSystem::releaseInstance()
{
    // The socket file goes before the lock. The other way round, a new instance could take the
    // lock and bind its own socket, and the unlink here would then remove that one.
    if (instanceSocketFd >= 0) {
        ::close(instanceSocketFd);
        ::unlink(instanceSocketPath.c_str());
        instanceSocketFd = -1;
    }
    if (instanceLockFd >= 0) {
        ::close(instanceLockFd);
        instanceLockFd = -1;
    }
}

void KSystem::showMessageBox(const char* text, const char* title)
{
    if (boxListener) {
        // The listener gets the title first, while this method takes the text first.
        boxListener(title, text, boxListenerUser);
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr);
}

void KSystem::setMessageBoxListener(MessageBoxListener listener, void* user)
{
    boxListener = listener;
    boxListenerUser = user;
}

void KSystem::openExternalLink(const char* link)
{
    if (!link || !*link)
        return;
    // Links come from game data: only web pages open, so no link can make
    // the desktop run a program or open a local file.
    if (strncasecmp(link, "http://", 7) != 0 && strncasecmp(link, "https://", 8) != 0) {
        log("System: only http and https links open");
        return;
    }
    // Comes after the scheme check, so a listener sees only links that would really open.
    if (linkListener) {
        linkListener(link, linkListenerUser);
        return;
    }
    // An argument vector, never a shell: the link cannot become a command.
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(link), nullptr};
    pid_t pid;
    // Searches PATH and returns an error number, 0 on success; errno is not used.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0) {
        // Reap the child without holding up the frame.
        std::thread([pid] {
            int status;
            waitpid(pid, &status, 0);
        }).detach();
    } else {
        log("System: cannot open link");
    }
}

void KSystem::setLinkListener(LinkListener listener, void* user)
{
    linkListener = listener;
    linkListenerUser = user;
}

const std::string& KSystem::dataFolder()
{
    return dataFolderPath;
}

void KSystem::setDataFolder(const std::string& folder)
{
    // An empty folder becomes the working directory, so joined paths never start at the root by
    // accident.
    dataFolderPath = folder.empty() ? "." : folder;
}

bool KSystem::createFolder(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // The search starts at 1, so a leading slash gives no empty part: "/a/b" makes "/a", then
        // "/a/b".
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also comes back when a plain file has the name, so the result is checked to be a
    // folder.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The harness's full disk: writes into the state folder fail with ENOSPC.
bool stateDiskFull(const std::string& path)
{
    const KHarness& h = KHarness::get();
    if (!h.diskFull || h.stateFolder.empty())
        return false;
    return path.compare(0, h.stateFolder.size(), h.stateFolder) == 0;
}

}  // namespace

// Writes a temporary file in the same folder and renames it over the target. Being on one file
// system, the rename swaps the file in one step: a reader finds the old content or the new, and a
// failure before it leaves the old file alone.
bool KSystem::writeFileAtomic(const std::string& path, const void* data, size_t size)
{
    if (stateDiskFull(path)) {
        errno = ENOSPC;
        return false;
    }
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Flushed before the rename, or a power cut could leave the final name on data that never
    // reached the disk.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

KSystem::ReadResult KSystem::readFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means that a part of the path is a file, so the wanted file cannot exist. Keeping
    // missing apart from unreadable lets a caller tell a first start from a failing disk.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? kMissing : kUnreadable;
    struct stat st;
    // A folder opens for reading without an error, so the type is checked here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kUnreadable;
    }
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            // A read that breaks off midway hands back nothing rather than a partial file.
            bytes->clear();
            return kUnreadable;
        }
        if (n == 0)
            break;
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    ::close(fd);
    return kRead;
}

bool KSystem::removeFile(const std::string& path)
{
    // A file that is already gone counts as removed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool KSystem::moveFile(const std::string& from, const std::string& to)
{
    // Replaces an existing target, and fails when the two paths are on different file systems.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

unsigned KSystem::startSeed()
{
    const KHarness& h = KHarness::get();
    // The clock counts whole seconds, so two starts within one second get the same seed.
    return h.seedSet ? h.seed : static_cast<unsigned>(time(nullptr));
}

namespace {

// A user-dirs.dirs value: "$HOME/..." or an absolute path, in quotes.
std::string userDirsEntry(const std::string& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With a home of /home/u, "$HOME/Docs" becomes /home/u/Docs. The first matching line
        // decides, even when its value is then rejected.
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // A relative entry means nothing here; the default takes over.
        return !value.empty() && value[0] == '/' ? value : std::string();
    }
    return std::string();
}

// Set during static initialization; it relies only on the system clock, so the order among other
// globals does not matter.
const double processStart = KSystem::getMilliseconds();

}  // namespace

std::string KSystem::documentsFolder()
{
    std::string folder;
    // The order is the environment variable, then the user-dirs entry, then Documents in the home
    // folder. With no folder found or creatable, the result is empty.
    const char* explicitFolder = std::getenv("XDG_DOCUMENTS_DIR");
    const char* home = std::getenv("HOME");
    if (explicitFolder && *explicitFolder)
        folder = explicitFolder;
    else if (home && *home) {
        folder = userDirsEntry(home);
        if (folder.empty())
            folder = std::string(home) + "/Documents";
    }
    // Trailing slashes go, but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || !createFolder(folder))
        return std::string();
    return folder;
}

bool KSystem::listFolder(const std::string& path, std::vector<FolderEntry>* entries)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    // Cleared only after the folder opened, so a failure leaves the caller's list as it was.
    entries->clear();
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        struct stat st;
        const std::string full = path + "/" + d->d_name;
        // stat follows links: a link to a folder counts as a folder, and a broken link is listed
        // as a file.
        const bool folder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries->push_back(FolderEntry{d->d_name, folder});
    }
    ::closedir(dir);
    // readdir gives no fixed order. This one compares bytes, so "B" comes before "a".
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool KSystem::copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in.is_open())
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    // The whole file passes through memory, and a failed write leaves an existing target
    // unchanged.
    return writeFileAtomic(to, bytes.data(), bytes.size());
}

long long KSystem::elapsedMilliseconds()
{
    return static_cast<long long>(getMilliseconds() - processStart);
}

double KSystem::getMilliseconds()
{
    // Monotonic, so setting the system clock does not shift it. Its start is arbitrary and only
    // differences mean something.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

namespace {

// kKept paths are used as they are; kData paths are joined to the data folder.
enum class PathBase { kData, kKept };

// Splits a game path into its base and the part that follows it.
PathBase classifyDataPath(const std::string& path, std::string* rest)
{
    // Callers pass a non-empty path with forward slashes, so the data folder is brought to the
    // same form before comparing.
    std::string df = dataFolderPath;
    std::replace(df.begin(), df.end(), '\\', '/');
    while (df.size() > 1 && df.back() == '/')
        df.pop_back();
    const bool driveLetter = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    // The slash after the prefix must match too: with /opt/game as the data folder, /opt/game/x
    // lies under it but /opt/gamedata/x does not.
    const bool underData = path.size() > df.size() && path.compare(0, df.size(), df) == 0 && path[df.size()] == '/';
    if (driveLetter || underData) {
        *rest = path;
        return PathBase::kKept;
    }
    if (path[0] == '/') {
        // "/data/game.cfg" means the data folder; "/home/..." names a real place.
        const size_t end = path.find('/', 1);
        const std::string first = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        struct stat st;
        // Kept only if the first folder exists at the root and not in the data folder; when both
        // have it, the data folder wins.
        if (!first.empty() && first != "." && first != ".." && ::stat(("/" + first).c_str(), &st) == 0 &&
            ::stat((df + "/" + first).c_str(), &st) != 0) {
            *rest = path;
            return PathBase::kKept;
        }
    }
    *rest = (path[0] == '/' || path[0] == ':') ? path.substr(1) : path;
    return PathBase::kData;
}

std::string joinDataPath(PathBase base, const std::string& rest)
{
    if (base == PathBase::kKept)
        return rest;
    std::string df = dataFolderPath;
    std::replace(df.begin(), df.end(), '\\', '/');
    // Adds a slash only where none is there, so "C:\game" and "C:/game/" both give "C:/game/"
    // before the rest.
    if (df.empty() || df.back() != '/')
        df += '/';
    return df + rest;
}

}  // namespace

std::string KSystem::resolveDataPath(const char* gamePath)
{
    if (!gamePath || !*gamePath)
        return std::string();
    std::string path = gamePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string rest;
    // Any ".." stays in the result; only resolveDataPathForWriting counts them.
    const PathBase base = classifyDataPath(path, &rest);
    return joinDataPath(base, rest);
}

bool KSystem::resolveDataPathForWriting(const char* gamePath, std::string* out)
{
    if (!gamePath || !*gamePath)
        return false;
    std::string path = gamePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string rest;
    const PathBase base = classifyDataPath(path, &rest);
    // Walk the folders: a ".." that would leave the base refuses the write.
    int depth = 0;
    KPathParts parts(rest);
    std::string part;
    while (parts.next(&part)) {
        if (part == "..") {
            // "a/../b" goes 1, 0, 1 and passes; "a/../../b" reaches -1 and is refused, even though
            // it might come back later. A kept path has no base to count from, so one ".." is
            // enough to refuse it.
            if (base == PathBase::kKept || --depth < 0) {
                log("System: refused to write outside the data folder: '%s'", gamePath);
                return false;
            }
        } else if (!part.empty() && part != ".") {
            depth++;
        }
    }
    // A null out makes this a mere check; after a refusal out is left unchanged.
    if (out)
        *out = joinDataPath(base, rest);
    return true;
}
