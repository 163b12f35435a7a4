// The file layer and the configuration parser: a 10,000-line configuration
// parsed from memory, and 1,000 small files read whole from a zip archive.

#include "KResourceStore.h"
#include "KSystem.h"
#include "NFileBuffer.h"
#include "VoConfiguration.h"
#include "VoEngine.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

// Both benchmarks build their input ahead of the timed loop, so text generation and zip
// compression stay out of the figures. The first loads one in-memory text into the same
// VoConfiguration and unloads it again in each iteration. The second writes an archive to a
// temporary folder, mounts it, reads its entries through NFileBuffer, and afterwards puts back the
// data folder and deletes the files.
static void BM_ParseConfiguration10000Lines(benchmark::State& state)
{
    VoEngine engine;
    std::string text;
    for (int i = 0; i < 10000; i++) {
        // Keys are distinct while sections repeat after 50: i = 57 gives
        // "hud.section7.key57=171.1".
        text += "hud.section" + std::to_string(i % 50) + ".key" + std::to_string(i) + "=" + std::to_string(i * 3) + "." + std::to_string(i % 7);
        // One entry in ten ends in CRLF and is followed by a comment line, so the parser meets
        // both line endings and 1,000 lines that hold no value.
        text += (i % 10 == 0) ? "\r\n; comment line\r\n" : "\n";
    }
    VoConfiguration config;
    for (auto _ : state) {
        config.loadFromText(text.c_str());
        benchmark::DoNotOptimize(config.values().count);
        // The unload is inside the loop, so its cost is part of the reported time.
        config.unload(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ParseConfiguration10000Lines)->Unit(benchmark::kMillisecond);

static void BM_ReadThousandSmallFilesFromZip(benchmark::State& state)
{
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vo_bench_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string zipPath = (dir / "bench.pak").string();
    zipFile zf = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    for (int i = 0; i < 1000; i++) {
        const std::string name = "data/small/file" + std::to_string(i) + ".cfg";
        std::string body;
        for (int k = 0; k < 20; k++)
            body += "key" + std::to_string(k) + "=" + std::to_string(i * k) + "\n";
        zip_fileinfo zi;
        std::memset(&zi, 0, sizeof(zi));
        zipOpenNewFileInZip64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the zip's central directory, without which the archive can't be opened, so it
    // has to come before the mount.
    zipClose(zf, nullptr);

    const std::string previous = KSystem::dataFolder();
    KSystem::setDataFolder(dir.string());
    KResourceStore::mountArchive(zipPath.c_str(), KResourceStore::defaultPassword());
    // The names are built once here so that string formatting is not timed with the reads.
    std::string names[1000];
    for (int i = 0; i < 1000; i++)
        names[i] = "data/small/file" + std::to_string(i) + ".cfg";
    for (auto _ : state) {
        int64_t bytes = 0;
        for (const std::string& name : names) {
            NFileBuffer buffer;
            if (buffer.read(name.c_str()))
                bytes += buffer.size;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    // The archive is unmounted before its file is deleted with the folder.
    KResourceStore::unmountAll();
    KSystem::setDataFolder(previous);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadThousandSmallFilesFromZip)->Unit(benchmark::kMillisecond);
