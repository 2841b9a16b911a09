// Throughput of a 100 MB body served on 127.0.0.1: DownloadToFile beside
// libcurl writing the body straight into a file.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

#include "El/Xml/download.hpp"
#include "Es/Platform/files.hpp"
#include "tests/support/loopbackServer.hpp"

namespace {

// Compares DownloadToFile with a bare libcurl transfer of the same body. Each benchmark starts its
// own LoopbackServer with the handler from ServeBody, fetches the body once per iteration into the
// same target path and deletes the file after the loop. Both report bytes processed, so the
// throughputs compare directly.
constexpr size_t BodySize = size_t(100) << 20;

testsupport::LoopbackServer::Handler ServeBody() {
  return [](const std::string &, testsupport::LoopbackServer::Connection &c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(BodySize) + "\r\nConnection: close\r\n\r\n");
    std::string chunk(size_t(1) << 20, 'q');
    // Sends 100 chunks of 1 MiB; BodySize must stay a multiple of the chunk size, or the bytes
    // sent would exceed the announced Content-Length.
    for (size_t sent = 0; sent < BodySize; sent += chunk.size())
      if (!c.Send(chunk)) break;
  };
}

std::string Target() { return Platform::CurrentFolder() + "/download-bench.bin"; }

void BM_DownloadToFile(benchmark::State &state) {
  testsupport::LoopbackServer server(ServeBody());
  std::string target = Target();
  for (auto _ : state)
    if (!DownloadToFile(server.Url("/body").c_str(), target.c_str())) state.SkipWithError("download failed");
  Platform::DeleteFile(target);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BodySize));
}

// libcurl takes a count other than the one it offered as an error, so returning 0 on a failed
// write aborts the transfer.
size_t WriteToFile(char *data, size_t size, size_t count, void *file) {
  return Platform::WriteFile(*static_cast<Platform::FileHandle *>(file), data, size * count) ? size * count : 0;
}

void BM_CurlToFile(benchmark::State &state) {
  testsupport::LoopbackServer server(ServeBody());
  std::string target = Target();
  std::string url = server.Url("/body");
  for (auto _ : state) {
    Platform::FileHandle file = Platform::OpenWrite(target);
    CURL *easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &file);
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("curl failed");
    curl_easy_cleanup(easy);
    Platform::CloseFile(file);
  }
  Platform::DeleteFile(target);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BodySize));
}

} // namespace

// Wall time is used because a transfer spends time waiting on the socket, which the CPU time of
// the benchmark thread leaves out.
BENCHMARK(BM_DownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
