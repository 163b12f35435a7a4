// Fixtures for the file-layer tests: a temporary data folder that the test
// fills itself, and writers for the zip and tar archives it mounts.
#pragma once

#include "KResourceStore.h"
#include "KSystem.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vo_test {

// Builds zip and tar archives from lists of in-memory items and gives a test its own data folder
// to put them in. For an encrypted item writeZip deflates the data unless it is to be stored,
// encrypts it through TestZipCrypt and hands minizip the finished bytes. The fixture changes
// process-wide state in KSystem and KResourceStore, so its set-up and tear-down must stay paired.
struct ArchiveItem {
    std::string name;
    std::string data;
    bool encrypt = false;
    bool store = false;  // stored instead of deflated
};

// The traditional zip encryption, written out here on its own: the system's
// minizip writes entries that no reader (Info-ZIP's unzip included) accepts.
class TestZipCrypt {
public:
    // The password is mixed into the fixed starting keys before any data. An empty one leaves them
    // unchanged; it must not be null.
    explicit TestZipCrypt(const char* password)
    {
        for (const char* p = password; *p; p++)
            update(static_cast<unsigned char>(*p));
    }
    unsigned char encrypt(unsigned char plain)
    {
        // t is at most 65535, and 65535 * 65534 still fits in 32 bits. The cast then keeps only
        // bits 8 to 15.
        const uint32_t t = (keys[2] | 2u) & 0xFFFFu;
        const unsigned char cipher = static_cast<unsigned char>(plain ^ ((t * (t ^ 1u)) >> 8));
        // The keys advance with the plain byte, so this has to follow the cipher step.
        update(plain);
        return cipher;
    }

private:
    static uint32_t crcByte(uint32_t crc, unsigned char b)
    {
        // zlib's crc32 inverts the value on entry and exit; the two XORs cancel that and leave the
        // bare one-byte step.
        return static_cast<uint32_t>(crc32(crc ^ 0xFFFFFFFFu, &b, 1) ^ 0xFFFFFFFFu);
    }
    void update(unsigned char c)
    {
        keys[0] = crcByte(keys[0], c);
        keys[1] = (keys[1] + (keys[0] & 0xFFu)) * 134775813u + 1u;
        keys[2] = crcByte(keys[2], static_cast<unsigned char>(keys[1] >> 24));
    }
    uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

inline std::string deflateRaw(const std::string& data)
{
    z_stream zs{};
    // Negative window bits give a raw stream without zlib header and trailer, as zip entries need.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    // Sized for the worst case, so that one Z_FINISH call can complete the stream.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Writes a zip; encrypted items use the traditional zip encryption.
inline bool writeZip(const std::string& path, const std::vector<ArchiveItem>& items, const char* password)
{
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    // After a failure the && chains skip further minizip calls, but zipClose still runs to release
    // the handle.
    bool ok = true;
    for (const ArchiveItem& item : items) {
        zip_fileinfo zi;
        std::memset(&zi, 0, sizeof(zi));
        zi.tmz_date.tm_year = 2021;
        zi.tmz_date.tm_mon = 4;  // May
        zi.tmz_date.tm_mday = 6;
        zi.tmz_date.tm_hour = 7;
        zi.tmz_date.tm_min = 8;
        zi.tmz_date.tm_sec = 10;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size()));
        const int method = item.store ? 0 : Z_DEFLATED;
        if (!item.encrypt) {
            ok = ok && zipOpenNewFileInZip3_64(zf, item.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                               item.store ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                               Z_DEFAULT_STRATEGY, nullptr, 0, 0) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zf, item.data.data(), static_cast<unsigned>(item.data.size())) == ZIP_OK;
            ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
            continue;
        }
        // Raw entry: a 12-byte header ending in the checksum's top two bytes,
        // then the (deflated) data, all encrypted; flag bit 0 marks it.
        std::string raw = "0123456789";
        // For a checksum of 0x12345678 these two bytes are 0x34 and then 0x12.
        raw += static_cast<char>((crc >> 16) & 0xFF);
        raw += static_cast<char>((crc >> 24) & 0xFF);
        raw += item.store ? item.data : deflateRaw(item.data);
        // The key state restarts for each entry, so entries can be decrypted independently.
        TestZipCrypt crypt(password);
        for (char& c : raw)
            c = static_cast<char>(crypt.encrypt(static_cast<unsigned char>(c)));
        // Raw mode stores the bytes as given, while method still tells readers whether to inflate
        // them.
        ok = ok && zipOpenNewFileInZip4_64(zf, item.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                           item.store ? 0 : Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, raw.data(), static_cast<unsigned>(raw.size())) == ZIP_OK;
        // In raw mode minizip sees only encrypted bytes, so the original size and checksum come
        // from here.
        ok = ok && zipCloseFileInZipRaw64(zf, item.data.size(), crc) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Writes a tar: ustar headers, or the old format without the magic.
inline bool writeTar(const std::string& path, const std::vector<ArchiveItem>& items, bool ustar = true)
{
    std::string out;
    for (const ArchiveItem& item : items) {
        char h[512];
        std::memset(h, 0, sizeof(h));
        std::string name = item.name;
        if (ustar && name.size() > 99) {
            // The prefix field holds 155 bytes and the name field 100; the slash between them is
            // not stored. A 120-character name with its last slash at index 60 gives a prefix of
            // 60 and a name of 59.
            const size_t cut = name.rfind('/', 154);
            if (cut == std::string::npos || cut > 155 || name.size() - cut - 1 > 100)
                return false;  // no ustar split for this name
            std::memcpy(h + 345, name.data(), cut);
            name = name.substr(cut + 1);
        }
        std::memcpy(h, name.data(), std::min<size_t>(name.size(), 100));
        std::snprintf(h + 100, 8, "%07o", 0644);
        std::snprintf(h + 108, 8, "%07o", 0);
        std::snprintf(h + 116, 8, "%07o", 0);
        // Eleven octal digits and a NUL: 1000 bytes become "00000001750".
        std::snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(item.data.size()));
        std::snprintf(h + 136, 12, "%011o", 1600000000);
        h[156] = ustar ? '0' : 0;
        if (ustar) {
            std::memcpy(h + 257, "ustar", 6);
            std::memcpy(h + 263, "00", 2);
        }
        // The checksum is defined with its own field read as eight spaces, so they go in before
        // summing.
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : h)
            sum += c;
        // Six digits and a NUL replace seven of the spaces; the eighth stays.
        std::snprintf(h + 148, 8, "%06o", sum);
        out.append(h, sizeof(h));
        out += item.data;
        // Pads to a full block: 1000 bytes get 24 more, while the outer modulo gives 512 or 0
        // bytes none.
        out.append((512 - item.data.size() % 512) % 512, '\0');
    }
    // Two zero blocks mark the end of the archive.
    out.append(1024, '\0');
    std::ofstream f(path, std::ios::binary);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

inline void writeFile(const std::filesystem::path& path, const std::string& data)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A fresh data folder per test; archives are unmounted and the previous data
// folder restored afterwards.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vo_files_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        // Has to be read before the next call replaces it.
        previousFolder = KSystem::dataFolder();
        KSystem::setDataFolder(dir.string());
        KResourceStore::unmountAll();
    }
    // Archives are unmounted before their files are deleted.
    void TearDown() override
    {
        KResourceStore::unmountAll();
        KSystem::setDataFolder(previousFolder);
        // With an error code, a failed removal does not throw out of the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string at(const std::string& relative) const { return (dir / relative).string(); }

    std::filesystem::path dir;
    std::string previousFolder;
};

}  // namespace vo_test
