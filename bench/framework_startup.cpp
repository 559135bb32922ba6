// Start-up time of the client: from the stand-in hall's CreateProcess of dovi.exe to the stand-in
// server's answer to the version check, on loopback under Wine (both sides stamp the wall clock).
// Needs the windows build (DOVI_WINDOWS_BUILD, default build/windows) and the native build's
// server (DOVI_NATIVE_BUILD, default build/native); skipped when they are missing.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Cuts the source path before its last "/bench/", so /src/dovi/bench/framework_startup.cpp gives
// /src/dovi. The build has to pass the compiler a path with a directory in front of bench.
std::string Root()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/"));
}

// A variable that is set but empty counts as unset and gives the fallback.
std::string Env(const char* name, const std::string& fallback)
{
    const char* v = getenv(name);
    return v && *v ? v : fallback;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Returns the number after " at " on the first line that has the marker and then a stamp: "started
// pid 12 at 5000" gives 5000. A file that cannot be opened, or has no such line, gives -1.
long long FindStamp(const std::string& file, const std::string& marker)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        // Searching from the marker on passes over an " at " earlier in the line.
        size_t stamp = line.find(" at ", at);
        if (stamp != std::string::npos)
            return atoll(line.c_str() + stamp + 4);
    }
    return -1;
}

// Wine by default maps Z: to the Unix root, so an absolute /a/b becomes Z:\a\b.
std::string WinPath(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "Z:" + path;
}

void BM_StartToVersionReply(benchmark::State& state)
{
    const std::string root = Root();
    const std::string build = Env("DOVI_WINDOWS_BUILD", root + "/build/windows");
    const std::string server = Env("DOVI_NATIVE_BUILD", root + "/build/native") + "/testbed/dovi_standin_server";
    const std::string hall = build + "/testbed/dovi_standin_hall.exe";
    if (!Exists(server) || !Exists(hall) || !Exists(build + "/dovi.exe")) {
        state.SkipWithError("needs the windows build and the native build's stand-in server");
        return;
    }
    const std::string work = build + "/bench-startup";
    std::string fixture = root + "/cmake/wine-fixture.sh";
    if (system(("mkdir -p " + work + "/hall && cp " + build + "/dovi.exe " + work + "/hall/ && " + fixture +
                " start " + build + " >/dev/null").c_str()) != 0) {
        state.SkipWithError("wine could not be set up");
        return;
    }
    for (auto _ : state) {
        // A port file left from the last run would end the wait below at once with an old port,
        // and an old log could supply an old stamp.
        unlink((work + "/port").c_str());
        unlink((work + "/server.log").c_str());
        std::string startServer = server + " --port-file " + work + "/port --version 3.4 --log " + work +
                                  "/server.log --max-seconds 30 & echo $! > " + work + "/server.pid";
        if (system(startServer.c_str()) != 0)
            break;
        std::string port;
        // Polls for at most 500 x 10 ms, about 5 seconds.
        for (int i = 0; i < 500 && port.empty(); ++i) {
            std::ifstream p(work + "/port");
            std::getline(p, port);
            if (port.empty())
                usleep(10000);
        }
        std::string cmd = "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|" + port + "|0|0|0\"";
        // The single quotes keep the shell from acting on the backslashes, the bars and the inner
        // double quotes.
        std::string runHall = "DOVI_BUILD_DIR=" + build + " " + root + "/cmake/wine-run.sh " + hall + " --dovi '" +
                              WinPath(work + "/hall/dovi.exe") + "' --record '" + WinPath(work + "/record.txt") +
                              "' --hall-dir '" + WinPath(work + "/hall") + "' --cmd '" + cmd +
                              "' --timeout 30 --close-after-enter 0 >/dev/null 2>&1";
        int rc = system(runHall.c_str());
        system(("kill $(cat " + work + "/server.pid) 2>/dev/null; wait 2>/dev/null").c_str());
        long long started = FindStamp(work + "/record.txt", "started pid");
        long long answered = FindStamp(work + "/server.log", "version answered");
        // A missing answer is caught too: its -1 is below any valid start stamp.
        if (rc != 0 || started < 0 || answered < started) {
            state.SkipWithError("a run did not reach the version check");
            break;
        }
        // The stamps count milliseconds and the library takes seconds: a difference of 1850 is
        // passed as 1.85.
        state.SetIterationTime(static_cast<double>(answered - started) / 1000.0);
    }
    // A break in the loop also ends up here, so the fixture is stopped after a failed run.
    system((fixture + " stop " + build + " >/dev/null").c_str());
}

}  // namespace

// Iterations(1) keeps the library from adding launches to fill its minimum time; the seven
// repetitions supply the samples for the aggregates.
BENCHMARK(BM_StartToVersionReply)->UseManualTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
